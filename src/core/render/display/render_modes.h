#pragma once

#include <cstdint>

// The small numbers that draw records, scene nodes, particles and scripts
// pass to the display. Values outside each list are accepted by the setters
// and handled as their comments say.

// How a drawing is combined with what is below it (names as the game's
// scripts know them).
enum class TBlendMode : int32_t {
  kBlendNormal = 0,          // alpha blending over the destination
  kBlendOpaque = 1,          // no blending
  kBlendAdditiveAlpha = 2,   // source times its alpha added to the destination
  kBlendSubtractive = 3,     // destination darkened by the source colour
  kBlendMultiplicative = 4,  // destination multiplied by the source colour
};

// Texture sampling of stage 0; other values change nothing.
enum class TTextureFilter : int32_t { kPoint = 0, kLinear = 1 };

// Texture addressing; any value other than wrap and mirror clamps.
enum class TAddressMode : int32_t { kClamp = 0, kWrap = 1, kMirror = 2 };

// Culling; any other value culls nothing.
enum class TCullMode : int32_t { kNone = 1, kClockwise = 2, kCounterClockwise = 3 };

// Shading; any value other than Gouraud shades flat.
enum class TShadeMode : int32_t { kFlat = 1, kGouraud = 2 };

// What drawing into a texture starts from and how the result reaches the
// texture.
enum class TRenderTargetMode : int32_t {
  kOpaque = 0,       // draws over the back buffer as it is; the texture ends up opaque
  kColourPass = 1,   // the same, the texture's alpha left alone (a mode-4 pass follows)
  kOverImage = 2,    // starts from the texture's own image; the texture ends up opaque
  kOverImageToo = 3, // as kOverImage
  kAlphaPass = 4,    // starts from transparent black; the grey levels drawn become the alpha
};
