/*
 * Measures the straight line between two zone points and places positions along it. The ends are
 * held weakly with a raw copy beside each: most methods lock the weak pointers, while PeekEndPoint
 * uses the raw copies to spare the search the reference counting. Changing the ends does not
 * measure by itself, so UpdateLength has to follow SetEnds.
 */
#include "framework/zones/zone_point_connection.h"

#include <algorithm>

#include "framework/core/binding/lua_table.h"
#include "framework/core/events/easing_curves.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_debug_canvas.h"
#include "framework/zones/zone_point.h"

ZonePointConnection::ZonePointConnection() = default;

ZonePointConnection::~ZonePointConnection() = default;

std::shared_ptr<ZonePointConnection> ZonePointConnection::Create() {
  return std::make_shared<ZonePointConnection>();
}

std::shared_ptr<ZonePointConnection> ZonePointConnection::CreateBetween(
    const std::shared_ptr<ZonePoint>& a, const std::shared_ptr<ZonePoint>& b,
    const TString& easing) {
  std::shared_ptr<ZonePointConnection> connection = Create();
  connection->SetEnds(a, b);
  connection->SetEasing(easing);
  connection->UpdateLength();
  return connection;
}

// The raw copies must change together with the weak pointers, because PeekEndPoint tests the one
// and returns the other.
void ZonePointConnection::SetEnds(const std::shared_ptr<ZonePoint>& a,
                                  const std::shared_ptr<ZonePoint>& b) {
  mPoint1 = a;
  mPoint2 = b;
  mPoint1Raw = a.get();
  mPoint2Raw = b.get();
}

void ZonePointConnection::SetEasing(const TString& name) {
  // Dropped first, so an empty name removes the curve and Ease then returns the fraction
  // unchanged.
  mEasing.reset();
  if (!name.IsEmpty()) mEasing = CreateInterpolator(name, 0.0f, 1.0f);
}

void ZonePointConnection::ReadDescription(const VLuaTable& description) {
  mEnabled = description.GetBool("enabled", mEnabled);
  // An absent key keeps the present easing, while a key with an empty text removes it.
  if (description.HasField("interp")) {
    const TString easing = description.GetString("interp", TString(""));
    // A name that is no curve walks the path evenly: said, since the walk
    // then looks as if the key were left out.
    if (!easing.IsEmpty() && !IsEasingCurveName(easing))
      if (ZoneController* controller = ZoneController::Current())
        controller->ReportDeclarationWarning(TString::Format(
            "the connection's interp \"%s\" is no easing curve (%s): the walk goes evenly, as "
            "\"linear\"",
            easing.CStr(), kEasingCurveNames));
    SetEasing(easing);
  }
  std::shared_ptr<ZonePoint> a, b;
  if (ZoneController* controller = ZoneController::Current()) {
    a = controller->ResolvePoint(description.GetString("point1", TString("")));
    b = controller->ResolvePoint(description.GetString("point2", TString("")));
  }
  // Unless both names resolve, the connection keeps the ends it had. SetEnds comes before
  // AddConnection, which refuses a connection the point is not an end of and asks it for the far
  // end.
  if (a && b) {
    SetEnds(a, b);
    a->AddConnection(shared_from_this());
  }
  UpdateLength();
}

void ZonePointConnection::UpdateLength() {
  const std::shared_ptr<ZonePoint> a = GetPoint1();
  const std::shared_ptr<ZonePoint> b = GetPoint2();
  // Ends at (1, 2) and (4, 6) differ by (3, 4), which gives a length of 5.
  mLength = (a && b) ? (b->GetPosition() - a->GetPosition()).Length() : 0.0f;
}

TVec2 ZonePointConnection::GetPositionAtFraction(const std::shared_ptr<ZonePoint>& from,
                                                 float t) const {
  const std::shared_ptr<ZonePoint> a = GetPoint1();
  const std::shared_ptr<ZonePoint> b = GetPoint2();
  // Eased before the clamp, so a curve that overshoots 0 or 1 stops at the end instead of leaving
  // the line.
  t = Ease(t);
  // Without the test of a, an empty `from` would match a first end that is gone, and the null
  // pointer would be read.
  if (a && from == a) {
    if (!b) return a->GetPosition();
    t = std::clamp(t, 0.0f, 1.0f);
    return a->GetPosition() + (b->GetPosition() - a->GetPosition()) * t;
  }
  if (b && from == b) {
    if (!a) return b->GetPosition();
    t = std::clamp(t, 0.0f, 1.0f);
    // The fraction counts from `from`: without easing, 0.25 from a second end at x = 10 towards a
    // first end at x = 0 gives 7.5.
    return b->GetPosition() + (a->GetPosition() - b->GetPosition()) * t;
  }
  // Reached when `from` is neither living end: the fraction is ignored and the first end still
  // alive gives the position.
  if (a) return a->GetPosition();
  if (b) return b->GetPosition();
  return TVec2{};
}

bool ZonePointConnection::IsPartOfConnection(const std::shared_ptr<ZonePoint>& point) const {
  return point == GetPoint1() || point == GetPoint2();
}

std::shared_ptr<ZonePoint> ZonePointConnection::GetEndPoint(
    const std::shared_ptr<ZonePoint>& point) const {
  const std::shared_ptr<ZonePoint> a = GetPoint1();
  return point == a ? GetPoint2() : a;
}

ZonePoint* ZonePointConnection::PeekEndPoint(const ZonePoint* from) const {
  // As GetEndPoint, without touching reference counts: an end that is gone
  // matches nothing and is answered as null.
  const bool firstAlive = !mPoint1.expired();
  // A raw copy keeps its address after the point has died, so each is used only behind its expiry
  // test. The answer holds no reference and is good only while something else owns the point.
  if (firstAlive && from == mPoint1Raw) return mPoint2.expired() ? nullptr : mPoint2Raw;
  return firstAlive ? mPoint1Raw : nullptr;
}

std::shared_ptr<ZonePoint> ZonePointConnection::GetCommonPoint(
    const std::shared_ptr<ZonePointConnection>& other) const {
  if (!other) return {};
  const std::shared_ptr<ZonePoint> a1 = GetPoint1(), a2 = GetPoint2();
  const std::shared_ptr<ZonePoint> b1 = other->GetPoint1(), b2 = other->GetPoint2();
  // When the connections share both living ends, the other's first end is the answer.
  if (b1 == a1 || b1 == a2) return b1;
  if (b2 == a1 || b2 == a2) return b2;
  return {};
}

void ZonePointConnection::DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas,
                                    const VDrawSpec& state) {
  const std::shared_ptr<ZonePoint> a = GetPoint1();
  const std::shared_ptr<ZonePoint> b = GetPoint2();
  if (a && b) DrawDebugLine(a->GetPosition(), b->GetPosition(), colour, canvas, state);
}
