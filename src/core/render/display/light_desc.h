#pragma once

#include "base/math/color_f.h"
#include "base/math/vec3.h"

// The kinds of TLightDesc (the script table LIGHT_TYPE names them
// kDirectional, kPointSource and kSpotLight).
enum class TLightType : int32_t { kDirectional = 0, kPointSource = 1, kSpotLight = 2 };

// The engine's light record, filled by the scene's light node; angles in
// radians, theta the inner and phi the outer cone angle.
struct TLightDesc {
  int32_t type = static_cast<int32_t>(TLightType::kDirectional);
  TColorF diffuse;
  TColorF specular;
  TColorF ambient;
  TVec3 position;
  TVec3 direction;
  float range = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};
