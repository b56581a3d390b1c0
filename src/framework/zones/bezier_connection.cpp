/*
 * Places a traveller on a Bezier curve as a weighted sum of the two ends and the control points.
 * The control list decides the degree, UpdateLength turns that degree into a row of binomial
 * coefficients and measures the curve with them, and GetPointAt reads the row back. A change to
 * the control list must therefore be followed by UpdateLength before the next lookup. Control
 * points are held weakly and locked for each evaluation, so moving one bends the curve at once,
 * while the length waits for the next measurement.
 */
#include "framework/zones/bezier_connection.h"

#include <cmath>

#include "core/platform/log/log.h"
#include "framework/core/binding/lua_table.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_point.h"

namespace {

// x to the power n by repeated squaring, in single precision.
float Power(float x, int n) {
  // For n = 5 (binary 101) the result takes x, skips x^2 and takes x^4. An n of 0 gives 1 even
  // when x is 0.
  float result = 1.0f;
  while (n > 0) {
    if (n & 1) result *= x;
    x *= x;
    n >>= 1;
  }
  return result;
}

}  // namespace

BezierConnection::BezierConnection() = default;

BezierConnection::~BezierConnection() = default;

std::shared_ptr<ZonePointConnection> BezierConnection::Create() {
  return std::make_shared<BezierConnection>();
}

void BezierConnection::ReadDescription(const VLuaTable& description) {
  if (ZoneController* controller = ZoneController::Current()) {
    if (const std::shared_ptr<VLuaTable> control = description.GetTable("control", false)) {
      const int count = control->GetCount();
      for (int i = 1; i <= count; ++i) {
        if (std::shared_ptr<ZonePoint> point =
                controller->ResolvePoint(control->GetStringAt(i, TString(""))))
          mControls.push_back(std::move(point));
      }
    }
  }
  ZonePointConnection::ReadDescription(description);
}

void BezierConnection::InsertControlPoint(const std::shared_ptr<ZonePoint>& point, int index) {
  if (!point) return;
  const int n = static_cast<int>(mControls.size());
  const int at = (index >= 0 && index < n) ? index : n;
  mControls.insert(mControls.begin() + at, point);
  UpdateLength();
}

void BezierConnection::UpdateLength() {
  mLength = 0.0f;
  mBinomials.clear();
  // The row left empty by an early return is what tells GetPointAt to use the straight line.
  if (!GetPoint1() || !GetPoint2() || mControls.empty()) return;
  if (mControls.size() > kMaxControlPoints) {
    Log("BezierConnection: %u control points are more than the %u a curve can have",
        static_cast<unsigned>(mControls.size()), static_cast<unsigned>(kMaxControlPoints));
    return;
  }
  // C(n, i) built up term by term: C(n, i + 1) = C(n, i) * (n - i) / (i + 1)
  // divides exactly and stays within 64 bits for every degree allowed.
  const int64_t n = static_cast<int64_t>(mControls.size()) + 1;
  // One control point means n = 2 and the row 1, 2, 1. The step after the last entry multiplies by
  // n - i = 0, and its result is not stored.
  mBinomials.resize(static_cast<size_t>(n + 1));
  int64_t c = 1;
  for (int64_t i = 0; i <= n; ++i) {
    mBinomials[static_cast<size_t>(i)] = c;
    c = c * (n - i) / (i + 1);
  }
  // Sampling goes through GetPointAt, so the row has to be complete by now.
  TVec2 previous = GetPointAt(0.0f, false);
  for (int k = 1; k <= kSamples; ++k) {
    const TVec2 next = GetPointAt(static_cast<float>(k) / kSamples, false);
    mLength += (next - previous).Length();
    previous = next;
  }
}

TVec2 BezierConnection::GetPointAt(float t, bool reverse) const {
  const std::shared_ptr<ZonePoint> a = GetPoint1();
  const std::shared_ptr<ZonePoint> b = GetPoint2();
  if (!a) return b ? b->GetPosition() : TVec2{};
  if (!b) return a->GetPosition();
  const TVec2 start = reverse ? b->GetPosition() : a->GetPosition();
  const TVec2 end = reverse ? a->GetPosition() : b->GetPosition();
  if (t <= 0.0f) return start;
  if (t >= 1.0f) return end;
  // Without coefficients (no control points, or too many) the way is the
  // straight line between the ends.
  if (mBinomials.empty()) return start + (end - start) * t;
  const float u = 1.0f - t;
  const int n = static_cast<int>(mControls.size()) + 1;
  TVec2 sum;
  int i = 0;
  // With one control point at t = 0.5 the weights are 0.25, 0.5 and 0.25. The row reads the same
  // from both sides, so travelling in reverse only needs the points in the opposite order.
  auto term = [&](const TVec2& q) {
    const float weight =
        static_cast<float>(mBinomials[static_cast<size_t>(i)]) * Power(t, i) * Power(u, n - i);
    sum += q * weight;
    ++i;
  };
  term(start);
  const size_t count = mControls.size();
  for (size_t k = 0; k < count; ++k) {
    const std::shared_ptr<ZonePoint> control = mControls[reverse ? count - 1 - k : k].lock();
    if (control) term(control->GetPosition());
  }
  term(end);
  return sum;
}

TVec2 BezierConnection::GetPositionAtFraction(const std::shared_ptr<ZonePoint>& from,
                                              float t) const {
  t = Ease(t);
  // A null starting point, or one other than the first end, counts as starting at the second end.
  return GetPointAt(t, !(from && from == GetPoint1()));
}
