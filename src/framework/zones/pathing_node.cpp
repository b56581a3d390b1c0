/*
 * Walks a scene node along connections between zone points. TravelTo or FollowPath sets mPath,
 * mCurrentPoint and mDestination and starts a timed update; Update then advances mProgress, the
 * fraction of the front connection covered, and PlaceOnConnection turns it into a position.
 * NextConnection drops finished connections from the front, so mPath holds only what is left and
 * mCurrentPoint is the end from which the front one is entered. When the path runs out, the
 * destination event fires and the next queued point, if there is one, becomes the new target.
 */
#include "framework/zones/pathing_node.h"

#include <algorithm>
#include <cmath>

#include "core/platform/tasks/task_list.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/events/updateable.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/description/scene_description.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

namespace {

constexpr const char* kMoveUpdate = "move";
constexpr uint32_t kMoveIntervalMs = 16;
// pi and 2 pi as the single-precision pi read as a double.
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;

// The point named by a pair of description keys: by zone and name, or by
// name alone; `found` is false when both keys are empty.
std::shared_ptr<ZonePoint> ReadPointKeys(const VLuaTable& table, const char* zoneKey,
                                         const char* pointKey, bool& named) {
  const TString zone = table.GetString(zoneKey, TString(""));
  const TString point = table.GetString(pointKey, TString(""));
  // Set before the controller is checked, so callers can tell keys that were absent from keys
  // whose point was not found.
  named = !zone.IsEmpty() || !point.IsEmpty();
  ZoneController* controller = ZoneController::Current();
  if (!controller || !named) return {};
  return zone.IsEmpty() ? controller->ResolvePoint(point) : controller->FindPoint(zone, point);
}

void WritePointKeys(VSceneDescription& out, const std::shared_ptr<ZonePoint>& point,
                    const char* zoneKey, const char* pointKey) {
  if (!point) return;
  if (const std::shared_ptr<Zone> zone = point->GetZone(); zone && !zone->GetName().IsEmpty())
    out.SetString(zoneKey, zone->GetName().CStr());
  if (!point->GetName().IsEmpty()) out.SetString(pointKey, point->GetName().CStr());
}

}  // namespace

// Passes timed updates on to the node. It refers to the node without owning it, and the node holds
// it in mUpdates.
class V2DPathingNode::MoveUpdates : public IUpdateable {
 public:
  MoveUpdates(TTaskList& tasks, V2DPathingNode& node) : IUpdateable(tasks), mNode(node) {}
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override {
    return mNode.Update(name, now, sinceLast, sinceStart);
  }

 private:
  V2DPathingNode& mNode;
};

V2DPathingNode::V2DPathingNode() = default;

V2DPathingNode::~V2DPathingNode() = default;

VSceneNode* V2DPathingNode::Create() { return new V2DPathingNode(); }

std::shared_ptr<V2DPathingNode> V2DPathingNode::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<V2DPathingNode>(node);
}

// The updates run on the clock they were started with: they follow the
// node's, so that none keeps the clock of a layer the node has left (the
// layer's clock dies with the layer).
void V2DPathingNode::OnUpdateClockSet(TClock* clock) {
  V2DNode::OnUpdateClockSet(clock);
  if (mUpdates) mUpdates->SetUpdateClock(clock);
}

void V2DPathingNode::ReadDescription(const VLuaTable& table) {
  V2DNode::ReadDescription(table);
  mVelocity = table.GetFloat("velocity", mVelocity);
  mTurning = table.GetFloat("turning", mTurning);
  mRotateFacing = table.GetBool("rotatefacing", mRotateFacing);
  mFacingOffset = table.GetFloat("facing", mFacingOffset);
  if (!ZoneController::Current()) return;
  bool named = false;
  std::shared_ptr<ZonePoint> point = ReadPointKeys(table, "zone", "point", named);
  if (named) mStartPoint = point;
  point = ReadPointKeys(table, "lastzone", "lastpoint", named);
  // Without "last" keys the node begins at its start point. A last point that is named but not
  // found leaves this null instead of falling back.
  mCurrentPoint = named ? point : mStartPoint;
  point = ReadPointKeys(table, "destzone", "destpoint", named);
  if (named) mDestination = point;
}

void V2DPathingNode::OnAddedToScene(const VLuaTable& table) {
  V2DNode::OnAddedToScene(table);
  // Only a destination away from the current point needs a route; the other cases put the node
  // directly on a point. With no current point, TravelTo places it on the destination.
  if (mDestination && mDestination != mCurrentPoint) {
    TravelTo(mDestination, false);
  } else if (mCurrentPoint) {
    TravelTo(mCurrentPoint, true);
  } else if (mStartPoint) {
    TravelTo(mStartPoint, true);
  }
  // The callbacks are registered after the first move, so its "ontravel" has already been fired.
  if (lua_State* L = table.GetState(); L && table.IsTable() && table.Push(L))
    RegisterCallbackTable(VLuaTable::FromStack(L));
}

void V2DPathingNode::WriteDescription(VSceneDescription& out) const {
  V2DNode::WriteDescription(out);
  if (mVelocity != kDefaultVelocity) out.SetNumber("velocity", mVelocity);
  if (mTurning != 0.0f) out.SetNumber("turning", mTurning);
  WritePointKeys(out, mStartPoint, "zone", "point");
  WritePointKeys(out, mCurrentPoint, "lastzone", "lastpoint");
  // Left out when the node is already there: OnAddedToScene then places it on the last point
  // without a route.
  if (mDestination != mCurrentPoint) WritePointKeys(out, mDestination, "destzone", "destpoint");
}

void V2DPathingNode::StartMoving() {
  // The updater is made on first use because its task list comes from the scene context. Without a
  // context or platform nothing starts, and a later call tries again.
  if (!mUpdates) {
    const std::shared_ptr<VSceneContext> context = GetSceneContext();
    if (!context || !context->platform) return;
    mUpdates = std::make_unique<MoveUpdates>(context->platform->GetTaskList(), *this);
  }
  if (!mUpdates->IsUpdating(kMoveUpdate))
    mUpdates->StartUpdate(kMoveUpdate, kMoveIntervalMs, true, GetUpdateClock());
}

void V2DPathingNode::PlaceOn(const std::shared_ptr<ZonePoint>& point) {
  if (point) SetPositionXY(point->GetPosition().x, point->GetPosition().y);
}

bool V2DPathingNode::TravelTo(const std::shared_ptr<ZonePoint>& point, bool direct) {
  ZoneController* controller = ZoneController::Current();
  if (!controller || !point) return false;
  mDestination = point;
  mPath.clear();
  // Finds a route from the current point. A direct move, or one with no current point, jumps to
  // the target with an empty path, and the next Update then reports the destination.
  if (mCurrentPoint && !direct) {
    controller->FindPath(mCurrentPoint, point, mPath);
  } else {
    mCurrentPoint = point;
  }
  PlaceOn(mCurrentPoint);
  // Unset angles make the next step along a connection snap to its facing instead of turning
  // towards it.
  mAngle = kUnsetAngle;
  mAppliedAngle = kUnsetAngle;
  mProgress = 0.0f;
  if (!mPaused) StartMoving();
  FireEvent("ontravel", "%m%m%m", static_cast<ILuaMappable*>(this),
            static_cast<ILuaMappable*>(mCurrentPoint.get()),
            static_cast<ILuaMappable*>(mDestination.get()));
  return true;
}

// Takes a ready-made path and, unlike TravelTo, fires no "ontravel". The start is not checked
// against the path; it is simply the end from which the first connection is entered.
bool V2DPathingNode::FollowPath(const std::shared_ptr<ZonePoint>& start, const Path& connections) {
  if (!start) return false;
  mCurrentPoint = start;
  if (&connections != &mPath) mPath = connections;
  if (mPath.size() >= 2) {
    const auto& last = mPath.back();
    // The destination is the end of the last connection that it does not share with the one
    // before: for A-B, B-C the shared point is B, so the node ends at C.
    mDestination = last->GetEndPoint(last->GetCommonPoint(mPath[mPath.size() - 2]));
  } else if (mPath.size() == 1) {
    mDestination = mPath.front()->GetEndPoint(start);
  } else {
    mDestination = mCurrentPoint;
  }
  PlaceOn(mCurrentPoint);
  mAngle = kUnsetAngle;
  mAppliedAngle = kUnsetAngle;
  mProgress = 0.0f;
  if (!mPaused) StartMoving();
  return true;
}

bool V2DPathingNode::Update(const TString& name, uint32_t now, uint32_t sinceLast,
                            uint32_t sinceStart) {
  (void)now;
  (void)sinceStart;
  if (!(name == kMoveUpdate)) return false;
  if (mPaused) return false;
  if (!mPath.empty()) {
    // A copy of the pointer, because NextConnection erases the front entry while this connection
    // is still needed for its end point.
    const std::shared_ptr<ZonePointConnection> connection = mPath.front();
    // Landing on exactly 1 does not count as passing the end below, so that case is finished here
    // on the following update.
    bool arrived = mProgress >= 1.0f;
    if (!arrived) {
      // Turns towards the direction of the last placement, and snaps while no angle has been set.
      UpdateFacing(mAngle == kUnsetAngle);
      const double length = connection->GetDistance();
      if (length > 0.0) {
        // Velocity is distance per unit of sinceLast: 0.1 over 16 units on a length of 200 adds
        // 0.008 to the progress.
        const double step =
            static_cast<double>(mVelocity) * static_cast<double>(sinceLast) / length;
        mProgress = static_cast<float>(static_cast<double>(mProgress) + step);
      } else {
        // A connection of no length is crossed at once: the node stands at
        // its far end with nothing left over for the next one.
        mProgress = 1.0f;
        PlaceOnConnection();
        if (NextConnection()) {
          PlaceOnConnection();
          return true;
        }
        arrived = true;
      }
      if (!arrived) {
        PlaceOnConnection();
        if (mProgress > 1.0f) {
          // Saved first because NextConnection sets mProgress to 0. It is then applied as a
          // fraction of the next connection.
          const float overshoot = mProgress - 1.0f;
          if (NextConnection()) {
            mProgress = overshoot;
            PlaceOnConnection();
            return true;
          }
          arrived = true;
        } else {
          return true;
        }
      }
    }
    if (arrived) {
      // A NextConnection that found nothing leaves mCurrentPoint alone, so it still names the end
      // the node came from and the far end can be derived from it.
      const std::shared_ptr<ZonePoint> reached = connection->GetEndPoint(mCurrentPoint);
      OnNode(reached);
      mCurrentPoint = reached;
      if (NextConnection()) return true;
    }
  }
  OnDestination(mDestination);
  // The path is empty on the way into OnDestination, so one found here was set during the event;
  // it takes precedence over the queue.
  if (mPath.empty()) return PopQueuedPoint();
  return true;
}

// Removes the front connection and any that do not join on, until one does. Answers false with an
// empty path and mCurrentPoint unchanged when none is left.
bool V2DPathingNode::NextConnection() {
  while (!mPath.empty()) {
    const std::shared_ptr<ZonePointConnection> finished = mPath.front();
    mPath.erase(mPath.begin());
    if (mPath.empty()) return false;
    // Where the next connection meets the finished one; a connection that
    // does not join on is dropped as well.
    if (std::shared_ptr<ZonePoint> common = mPath.front()->GetCommonPoint(finished)) {
      mCurrentPoint = std::move(common);
      if (!mPaused) StartMoving();
      mProgress = 0.0f;
      return true;
    }
  }
  return false;
}

bool V2DPathingNode::IsMoving() const {
  return !mPaused && mUpdates && mUpdates->IsUpdating(kMoveUpdate);
}

void V2DPathingNode::EnqueuePoint(const std::shared_ptr<ZonePoint>& point, bool front) {
  if (!point) return;
  if (front) {
    mQueue.push_front(point);
  } else {
    mQueue.push_back(point);
  }
  // A node at rest needs its update running again, since queued points are taken from Update once
  // the path is empty.
  StartMoving();
}

bool V2DPathingNode::PopQueuedPoint() {
  if (mQueue.empty()) return false;
  // Copied before pop_front, which destroys the queue's own entry.
  const std::shared_ptr<ZonePoint> point = mQueue.front();
  mQueue.pop_front();
  return TravelTo(point, false);
}

// Pausing only sets the flag, which Update checks before moving anything. Path and progress stay
// as they are, so the node resumes in the middle of a connection. The flag is cleared before the
// update is started again.
void V2DPathingNode::PauseMovement(bool paused) {
  if (mPaused && !paused) {
    mPaused = false;
    StartMoving();
  }
  mPaused = paused;
}

std::shared_ptr<ZonePointConnection> V2DPathingNode::GetCurrentConnection() const {
  return mPath.empty() ? nullptr : mPath.front();
}

void V2DPathingNode::PlaceOnConnection() {
  if (mPath.empty()) {
    mProgress = 1.0f;
    return;
  }
  const TVec2 p = mPath.front()->GetPositionAtFraction(mCurrentPoint, mProgress);
  // The facing is the step from the old position to the new one, so it has to be taken before the
  // node is moved.
  SetFacing(p - GetPosition(), false);
  SetPositionXY(p.x, p.y);
}

void V2DPathingNode::SetFacing(const TVec2& direction, bool applyNow) {
  mFacing = direction;
  mFacing.Normalize();
  if (applyNow) UpdateFacing(true);
}

// Turns mAngle towards mFacing by at most mTurning radians a call, or straight to it when
// immediate or when mTurning is not positive. A zero direction counts as angle 0.
void V2DPathingNode::UpdateFacing(bool immediate) {
  const bool still = mFacing.x == 0.0f && mFacing.y == 0.0f;
  const float target = still ? 0.0f : static_cast<float>(std::atan2(mFacing.y, mFacing.x));
  if (target == mAngle) {
    if (immediate) OnFacingChanged(mAngle);
    return;
  }
  const float old = mAngle;
  if (immediate || mTurning <= 0.0f) {
    mAngle = target;
  } else {
    // Differences beyond pi go the short way round across the seam: from 3.0 to -3.0 the
    // difference is -6.0, so a turning of 0.2 gives 3.2, which wraps to about -3.08. Smaller
    // differences are limited by min and max so that the turn stops on the target.
    const float d = target - mAngle;
    const double wide = d;
    if (wide > kPi) {
      mAngle = mAngle - mTurning;
      if (static_cast<double>(mAngle) < -kPi) mAngle = static_cast<float>(mAngle + kTwoPi);
    } else if (wide >= 0.0 && wide < kPi) {
      mAngle = mAngle + std::min(d, mTurning);
    } else if (wide < -kPi) {
      mAngle = mAngle + mTurning;
      if (static_cast<double>(mAngle) > kPi) mAngle = static_cast<float>(mAngle - kTwoPi);
    } else if (wide < 0.0 && wide > -kPi) {
      mAngle = mAngle + std::max(d, -mTurning);
    } else {
      // At a difference of exactly pi, such as from 0 to a facing of (-1, 0), neither way is
      // shorter, and the comparison with the previous angle picks the side.
      mAngle = mAngle <= mPreviousAngle ? mAngle + mTurning : mAngle - mTurning;
    }
  }
  if (mAngle != old) mPreviousAngle = old;
  // Reports a changed angle once, but an immediate call reports it even if it is the same.
  if (mAngle != mAppliedAngle || immediate) {
    OnFacingChanged(mAngle);
    mAppliedAngle = mAngle;
  }
  if (mRotateFacing) SetRotation(mAngle - mFacingOffset);
}

void V2DPathingNode::OnNode(const std::shared_ptr<ZonePoint>& point) {
  FireEvent("onnode", "%m%m", static_cast<ILuaMappable*>(this),
            static_cast<ILuaMappable*>(point.get()));
}

void V2DPathingNode::OnDestination(const std::shared_ptr<ZonePoint>& point) {
  FireEvent("ondestination", "%m%m", static_cast<ILuaMappable*>(this),
            static_cast<ILuaMappable*>(point.get()));
}

void V2DPathingNode::DrawDebug(IZoneDebugCanvas& canvas) {
  if (mPath.empty() || !ZoneController::Current()) return;
  VDrawSpec state;
  // Points share the coordinates of the node's own position, so the path is drawn with the
  // parent's transform and not the node's.
  GetParentTransform(state);
  ZoneController::DrawDebugPath(mPath, TColorF{0.0f, 1.0f, 0.0f, 1.0f}, canvas, state);
}
