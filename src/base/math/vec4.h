#pragma once

#include "base/math/vec3.h"

// A 4-component float vector; also a float colour r, g, b, a in x, y, z, w.
struct TVec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  TVec4() = default;
  TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  TVec4(const TVec3& xyz, float w_) : x(xyz.x), y(xyz.y), z(xyz.z), w(w_) {}

  TVec4& operator+=(const TVec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  TVec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
  TVec4 operator-() const { return {-x, -y, -z, -w}; }

  float Dot(const TVec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  // The vector orthogonal to three 4-component vectors.
  static TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& c);

  bool operator==(const TVec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const TVec4& o) const { return !(*this == o); }
};
