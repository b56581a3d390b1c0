#pragma once

#include <memory>

#include "framework/core/binding/lua_mappable.h"
#include "framework/scene/nodes/scene_listener.h"

class VLuaFunction;

// A scene listener that lets a script watch a node's input with a plain Lua
// function, called as f(node, code, {x = x, y = y}, key, flags) for every
// event but the drawing ones; the position is in display pixels. The
// function's result decides only whether the listener stays: false detaches
// it, anything else (nil, an error) keeps it. It never marks an event
// handled, so the node's own handling always follows.
class VLuaInputListener : public VSceneListener,
                          public ILuaMappable,
                          public std::enable_shared_from_this<VLuaInputListener> {
 public:
  static std::shared_ptr<VLuaInputListener> CreateShared(std::shared_ptr<VLuaFunction> function);
  explicit VLuaInputListener(std::shared_ptr<VLuaFunction> function);
  ~VLuaInputListener() override;

  DECLARE_KIND(VLuaInputListener, VSceneListener)
  std::shared_ptr<VSceneListener> SharedFromThis() override { return weak_from_this().lock(); }
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& parentState, const std::shared_ptr<VSceneNode>& node,
                   bool& handled) override;
  // "Destroy": the listener leaves its node at the node's next event.
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  std::shared_ptr<VLuaFunction> mFunction;
};
