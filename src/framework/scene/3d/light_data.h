#pragma once

#include <cstdint>

#include "base/math/color_f.h"
#include "base/math/vec3.h"
#include "core/render/display/light_desc.h"

// The light kinds, declared once; scripts see them in LIGHT_TYPE.
#define LIGHT_TYPE_LIST(X) \
  X(kDirectional, 0)       \
  X(kPointSource, 1)       \
  X(kSpotLight, 2)

enum class LightType : int32_t {
#define LIGHT_TYPE_ENUM(name, value) name = value,
  LIGHT_TYPE_LIST(LIGHT_TYPE_ENUM)
#undef LIGHT_TYPE_ENUM
};

// One light as a light node hands it to the renderer: the renderer's own
// light record (world position and direction, colours, range, attenuation
// factors and the spot cone in radians, theta inner, phi outer). The type is
// kept as the integer read, unchecked.
using TLightData = TLightDesc;

// What light nodes switch renderer lights through: the node that draws a
// tree with a renderer (a scene window) offers it to the nodes below it by
// deriving from this. Nested light nodes take consecutive indices from 1.
class ISceneLights {
 public:
  virtual ~ISceneLights() = default;
  // Switches renderer light `index` on with `light`, or off when null.
  virtual void SetLight(uint32_t index, const TLightData* light) = 0;
  // The light index most recently switched on by a light node being drawn.
  int32_t& LightIndex() { return mLightIndex; }

 private:
  int32_t mLightIndex = 0;
};
