/*
 * Solves origin + t * direction = p0 + u * e1 + v * e2 with cross products, leaving t and hit
 * untouched on a miss.
 */
#include "base/math/ray_triangle.h"

bool IntersectRayTriangle(const TVec3& origin, const TVec3& direction, const TVec3& p0,
                          const TVec3& p1, const TVec3& p2, float& t, TVec3& hit) {
  const TVec3 e1 = p1 - p0;
  const TVec3 e2 = p2 - p0;
  const TVec3 q = TVec3::Cross(direction, e2);
  float det = e1.Dot(q);
  TVec3 s;
  if (det > 0) {
    s = origin - p0;
  } else {
    // Flipping s along with det keeps u, v and t right, so the same range checks serve both faces.
    s = p0 - origin;
    det = -det;
  }
  if (det < 0.0001f) return false;  // parallel to the triangle
  const float u = s.Dot(q);
  if (u < 0 || u > det) return false;
  const TVec3 r = TVec3::Cross(s, e1);
  const float v = direction.Dot(r);
  if (v < 0 || u + v > det) return false;
  t = e2.Dot(r) / det;
  hit = p0 + e1 * (u / det) + e2 * (v / det);
  return true;
}
