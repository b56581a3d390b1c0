#pragma once

#include <cmath>

// A 2-component float vector.
struct TVec2 {
  float x = 0.0f;
  float y = 0.0f;

  TVec2() = default;
  TVec2(float x_, float y_) : x(x_), y(y_) {}
  // From two floats in memory.
  explicit TVec2(const float* xy) : x(xy[0]), y(xy[1]) {}

  TVec2& operator+=(const TVec2& o) { x += o.x; y += o.y; return *this; }
  TVec2& operator-=(const TVec2& o) { x -= o.x; y -= o.y; return *this; }
  TVec2& operator*=(float s) { x *= s; y *= s; return *this; }
  TVec2& operator/=(float s) { x /= s; y /= s; return *this; }
  TVec2 operator-() const { return {-x, -y}; }
  TVec2 operator+(const TVec2& o) const { return {x + o.x, y + o.y}; }
  TVec2 operator-(const TVec2& o) const { return {x - o.x, y - o.y}; }
  TVec2 operator*(float s) const { return {x * s, y * s}; }
  TVec2 operator/(float s) const { return {x / s, y / s}; }

  float Dot(const TVec2& o) const { return x * o.x + y * o.y; }
  float LengthSquared() const { return x * x + y * y; }
  float Length() const { return std::sqrt(LengthSquared()); }
  // Divides by the length; a vector of length exactly 0 stays as it is.
  TVec2& Normalize() {
    const float length = Length();
    if (length != 0.0f) { x /= length; y /= length; }
    return *this;
  }

  // Exact comparison of both components (a NaN is never equal).
  bool Equals(const TVec2& o) const { return x == o.x && y == o.y; }
  bool operator==(const TVec2& o) const { return Equals(o); }
  bool operator!=(const TVec2& o) const { return !Equals(o); }
};

inline TVec2 operator*(float s, const TVec2& v) { return v * s; }
