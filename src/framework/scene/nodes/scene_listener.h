#pragma once

#include <memory>

#include "base/rtti/type_token.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/scene/nodes/scene_event.h"

class TClock;
class VSceneNode;

// An observer attached to a node: offered every event the node delivers
// before the node's own handling.
class VSceneListener {
 public:
  DECLARE_ROOT_KIND(VSceneListener)
  virtual ~VSceneListener() = default;

  // Marks the listener for detachment at its node's next dispatch.
  virtual void Destroy() { mDestroyed = true; }
  bool IsDestroyed() const { return mDestroyed; }
  // Asked when attaching; false refuses.
  virtual bool OnAttach(VSceneNode& node) {
    (void)node;
    return true;
  }
  // The shared owner of this listener, for handing a listener that a script
  // holds to another node; empty for listeners not under shared ownership.
  virtual std::shared_ptr<VSceneListener> SharedFromThis() { return nullptr; }
  // Told once when the listener leaves its node.
  virtual void OnDetach(VSceneNode& node) { (void)node; }
  // Told when the clock of a node the listener is attached to changes from
  // `from` to `to`: the node joined or left a tree, or its layer is closing
  // and the clock goes. A listener that times anything by the node's clock
  // leaves `from` here; it must not keep it.
  virtual void OnNodeClockSet(VSceneNode& node, TClock* from, TClock* to) {
    (void)node;
    (void)from;
    (void)to;
  }
  // Receives an event; may set handled. Answers false to be detached. The
  // render brackets hand over the state the node draws with: a listener may
  // change it for the node and its subtree (effects do).
  virtual bool HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                           const std::shared_ptr<VSceneNode>& node, bool& handled) = 0;

 private:
  bool mDestroyed = false;
};
