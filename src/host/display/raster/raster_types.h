#pragma once

#include <cstdint>

#include "base/math/color_f.h"
#include "base/math/vec3.h"
#include "host/display/raster/render_states.h"

namespace host::display::raster {

// The part of the render target drawn into, and the depth range it maps to.
struct Viewport {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
  bool operator==(const Viewport&) const = default;
};

// The lighting material (colours as floats 0..1, power the specular
// exponent).
struct Material {
  TColorF diffuse;
  TColorF ambient;
  TColorF specular;
  TColorF emissive;
  float power = 0.0f;
};

// One light of the fixed-function lighting.
struct Light {
  LightType type = LightType::POINT;
  TColorF diffuse;
  TColorF specular;
  TColorF ambient;
  TVec3 position;
  TVec3 direction;
  float range = 0.0f;
  float falloff = 1.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;  // inner cone angle, radians
  float phi = 0.0f;    // outer cone angle, radians
};

}  // namespace host::display::raster
