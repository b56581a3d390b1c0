#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "base/math/vec2.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/scene/nodes/v2d_node.h"

class IUpdateable;
class IZoneDebugCanvas;
class ZonePoint;
class ZonePointConnection;

// A 2-D node that walks the zone network ("PathingNode2D"): told to travel
// to a zone point, it asks the zone package for the shortest path from the
// point where it stands, glides along the path's connections at its
// velocity (distance units per millisecond), turns its facing towards its
// way at a limited step per frame, and reports to Lua through "ontravel",
// "onnode" and "ondestination". Further destinations wait in a queue. It
// moves in its "move" update, delivered once before every drawing of the
// display. Main thread only.
class V2DPathingNode : public V2DNode, public ILuaEventDispatcher {
 public:
  using Path = std::vector<std::shared_ptr<ZonePointConnection>>;
  static constexpr float kDefaultVelocity = 0.5f;
  // The angle that makes the next facing update turn at once.
  static constexpr float kUnsetAngle = 3.40282347e38f;
  static constexpr float kHalfPi = 1.5707964f;

  V2DPathingNode();
  ~V2DPathingNode() override;
  // The updates the node runs itself take its clock.
  void OnUpdateClockSet(TClock* clock) override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(V2DPathingNode, V2DNode, Create)
  static std::shared_ptr<V2DPathingNode> CastFrom(const NodePtr& node);

  // "velocity", "turning", "rotatefacing", "facing", and the point pairs
  // "zone"/"point", "lastzone"/"lastpoint", "destzone"/"destpoint".
  void ReadDescription(const VLuaTable& table) override;
  // Starts the travel the description asks for, then takes the
  // description's "ontravel", "onnode" and "ondestination".
  void OnAddedToScene(const VLuaTable& table) override;
  void WriteDescription(VSceneDescription& out) const override;

  // Travels to the point along the shortest path from the current point,
  // or, direct (or from nowhere), stands on it at once.
  virtual bool TravelTo(const std::shared_ptr<ZonePoint>& point, bool direct);
  // Travels along the given connections from `start`.
  virtual bool FollowPath(const std::shared_ptr<ZonePoint>& start, const Path& connections);
  // Moves on to the next connection of the path.
  virtual bool NextConnection();
  virtual bool IsMoving() const;
  virtual void EnqueuePoint(const std::shared_ptr<ZonePoint>& point, bool front);
  // Travels to the first queued destination.
  virtual bool PopQueuedPoint();
  virtual bool IsQueueEmpty() const { return mQueue.empty(); }
  virtual void PauseMovement(bool paused);
  virtual std::shared_ptr<ZonePointConnection> GetCurrentConnection() const;
  virtual std::shared_ptr<ZonePoint> GetCurrentPoint() const { return mCurrentPoint; }
  virtual void SetStartPoint(const std::shared_ptr<ZonePoint>& point) { mStartPoint = point; }
  // Places the node on the current connection at the progress.
  virtual void PlaceOnConnection();
  // Turns the angle towards the facing direction.
  virtual void UpdateFacing(bool immediate);
  virtual void SetVelocity(float velocity) { mVelocity = velocity; }
  virtual void SetFacing(const TVec2& direction, bool applyNow);
  virtual void OnNode(const std::shared_ptr<ZonePoint>& point);
  virtual void OnDestination(const std::shared_ptr<ZonePoint>& point);
  // Called whenever the facing angle takes a new value; nothing here.
  virtual void OnFacingChanged(float angle) { (void)angle; }
  // Draws the remaining path in green.
  virtual void DrawDebug(IZoneDebugCanvas& canvas);

  // The "move" update; false ends it.
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart);
  // The Lua method "QueueMovePoint": (zone name, point name [, front]) or
  // (point name [, front]).
  bool QueueMovePoint(lua_State* L);

  float GetVelocity() const { return mVelocity; }
  float GetAngle() const { return mAngle; }
  float GetProgress() const { return mProgress; }
  const TVec2& GetFacing() const { return mFacing; }
  const Path& GetPath() const { return mPath; }
  std::shared_ptr<ZonePoint> GetDestination() const { return mDestination; }
  std::shared_ptr<ZonePoint> GetStartPoint() const { return mStartPoint; }
  bool IsPaused() const { return mPaused; }
  void SetTurning(float turning) { mTurning = turning; }
  void SetRotateFacing(bool rotate, float offset) {
    mRotateFacing = rotate;
    mFacingOffset = offset;
  }

  // V2DNode's methods, the callback tables', then "QueueMovePoint",
  // "TravelTo", "SetVelocity" and "PauseMovement" (wrap_pathing_node.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  class MoveUpdates;

  // Starts the "move" update unless it runs (nothing without a task list).
  void StartMoving();
  void PlaceOn(const std::shared_ptr<ZonePoint>& point);

  bool mPaused = false;
  bool mRotateFacing = false;
  float mFacingOffset = 0.0f;
  float mVelocity = kDefaultVelocity;
  float mProgress = 0.0f;
  TVec2 mFacing;
  float mAppliedAngle = -kUnsetAngle;
  float mAngle = kHalfPi;
  float mPreviousAngle = kHalfPi;
  float mTurning = 0.0f;
  std::shared_ptr<ZonePoint> mDestination;
  std::shared_ptr<ZonePoint> mCurrentPoint;
  std::shared_ptr<ZonePoint> mStartPoint;
  Path mPath;
  std::list<std::shared_ptr<ZonePoint>> mQueue;
  std::unique_ptr<MoveUpdates> mUpdates;
};
