#pragma once

#include "base/math/vec3.h"

// Two-sided ray-triangle test for picking. On a hit, t is the distance along
// `direction` (in units of its length; a triangle behind the origin also
// hits, with a negative t) and `hit` the point on the triangle.
bool IntersectRayTriangle(const TVec3& origin, const TVec3& direction, const TVec3& p0,
                          const TVec3& p1, const TVec3& p2, float& t, TVec3& hit);
