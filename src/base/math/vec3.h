/*
 * Gives points and directions plain value arithmetic in floats. The compound operators and
 * Normalize change the vector and return it for chaining; the other operators leave their operands
 * alone.
 */
#pragma once

#include <cmath>

#include "base/math/vec2.h"

// A 3-component float vector.
struct TVec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  TVec3() = default;
  TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  TVec3(const TVec2& xy, float z_) : x(xy.x), y(xy.y), z(z_) {}

  TVec3& operator+=(const TVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  TVec3& operator-=(const TVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  TVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  // A zero s is not caught and gives infinities or NaN.
  TVec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  TVec3 operator-() const { return {-x, -y, -z}; }
  TVec3 operator+(const TVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  TVec3 operator-(const TVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  TVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  TVec3 operator/(float s) const { return {x / s, y / s, z / s}; }

  float Dot(const TVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  // a × b
  static TVec3 Cross(const TVec3& a, const TVec3& b) {
    // (1, 0, 0) × (0, 1, 0) gives (0, 0, 1); swapping the operands flips the sign.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSquared()); }
  // Divides by the length; a vector of length exactly 0 stays as it is.
  TVec3& Normalize() {
    const float length = Length();
    // Without the test a zero vector would turn into NaN. (3, 0, 4) has length 5 and becomes (0.6,
    // 0, 0.8).
    if (length != 0.0f) { x /= length; y /= length; z /= length; }
    return *this;
  }

  // Exact comparison: 0 equals -0, and a vector holding a NaN differs even from itself.
  bool operator==(const TVec3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const TVec3& o) const { return !(*this == o); }
};

inline TVec3 operator*(float s, const TVec3& v) { return v * s; }
