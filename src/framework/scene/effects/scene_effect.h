#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/binding/lua_mappable.h"
#include "framework/core/events/updateable.h"
#include "framework/scene/nodes/scene_listener.h"
#include "framework/scene/nodes/scene_spider.h"

class VEffectWaits;
class VLuaTable;
class VSceneEffect;
class VSceneNode;

// What an effect needs from its surroundings: the task list its timed
// updates join, and the record of ended effects and waiting threads (empty
// when no effect manager exists).
struct VEffectContext {
  TTaskList& tasks;
  std::weak_ptr<VEffectWaits> waits;
};

// A node class that wants to know when an ended effect leaves it derives
// from this as well.
class IEffectRemovedHandler {
 public:
  virtual ~IEffectRemovedHandler() = default;
  virtual void OnEffectRemoved(const std::shared_ptr<VSceneEffect>& effect) = 0;
};

// A timed change of how a node (and, when recursive, its whole subtree) is
// drawn: a listener that sees the node's drawing events before the node and
// may alter the state the node draws with, or draw it again. Each effect has
// an id, unique in the run and never 0, and ends once: at Destroy or, when
// it never ran, when it is released; the end is reported to the effect
// manager, which then resumes the Lua threads waiting for the id. Effects
// are always owned through shared pointers (MakeShared).
class VSceneEffect : public VSceneListener,
                     public ILuaMappable,
                     public IUpdateable,
                     public std::enable_shared_from_this<VSceneEffect> {
 public:
  using Factory = VSceneEffect* (*)(const VEffectContext& context);

  VSceneEffect(const VEffectContext& context, bool recursive);
  ~VSceneEffect() override;

  // Type test: the class's token is the address of its Create.
  static VSceneEffect* Create(const VEffectContext& context);
  DECLARE_KIND_MADE_BY(VSceneEffect, VSceneListener, Create)
  std::shared_ptr<VSceneListener> SharedFromThis() override { return weak_from_this().lock(); }
  // Calls a factory and takes the effect into shared ownership.
  static std::shared_ptr<VSceneEffect> MakeShared(Factory factory, const VEffectContext& context);

  // Ends the effect: reports the end once and marks it for detachment from
  // every node holding it.
  void Destroy() override;
  bool OnAttach(VSceneNode& node) override;
  void OnDetach(VSceneNode& node) override;
  // The effect runs on the clock of the node it was attached to and follows
  // it: when that node's clock changes (the node moves to another tree, or
  // its layer closes and the clock goes), the effect leaves the old one.
  void OnNodeClockSet(VSceneNode& node, TClock* from, TClock* to) override;
  void SetUpdateClock(TClock* clock) override;
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& drawState,
                   const std::shared_ptr<VSceneNode>& node, bool& handled) override;
  // Reads the effect's keys from its description table.
  virtual void ReadDescription(const VLuaTable& table);

  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;

  uint32_t GetId() const { return mId; }
  bool IsRecursive() const { return mRecursive; }
  void SetRecursive(bool recursive) { mRecursive = recursive; }
  const std::weak_ptr<VEffectWaits>& GetWaits() const { return mWaits; }

  // Whole glow passes drawn at most per node and frame, whatever the amount.
  static constexpr int64_t kMaxGlowPasses = 64;
  // Draws the node again on top of itself by the glow amount g: whole
  // passes at the state's alpha and one more at the fraction (of the
  // squared alpha when g > 1). Nothing for g <= 0 or a non-finite g. The
  // passes draw with `renderer`, the one of the drawing pass that asked.
  static void DrawGlowPasses(VSceneNode& node, const VDrawSpec& state, float g,
                             ISceneRenderer* renderer);

  // The Lua side (wrap_scene_effect.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  int Wait(lua_State* L);
  int CancelWait(lua_State* L);

 protected:
  std::shared_ptr<VSceneEffect> SharedSelf() { return weak_from_this().lock(); }

 private:
  void ReportEnd();
  // Attaches the effect to (or detaches it from) every descendant of `node`.
  void SpreadOver(VSceneNode& node, bool add);

  std::weak_ptr<VEffectWaits> mWaits;
  // The clock the effect's timing runs on (null: the platform time).
  TClock* mRunsOn = nullptr;
  uint32_t mId;
  bool mRecursive;
  bool mEndReported = false;
  // A walk over a subtree attaches or detaches the effect now.
  bool mSpreading = false;
};

// Attaches an effect to (or detaches it from) every node it visits.
class VAddEffectSpider : public VSceneSpider {
 public:
  VAddEffectSpider(bool add, std::shared_ptr<VSceneEffect> effect) : mEffect(std::move(effect)), mAdd(add) {}
  static std::shared_ptr<VAddEffectSpider> CreateShared(bool add, std::shared_ptr<VSceneEffect> effect) {
    return std::make_shared<VAddEffectSpider>(add, std::move(effect));
  }
  bool Visit(const std::shared_ptr<VSceneNode>& node) override;

 private:
  std::shared_ptr<VSceneEffect> mEffect;
  bool mAdd;
};
