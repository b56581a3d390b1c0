/*
 * Fixes the numeric vocabulary shared by callers and the rasteriser: state numbers, the values
 * those states take, and the bits that describe a vertex layout. Two X-macro lists hold a name,
 * number and default per state, so an enum and any table of defaults can be expanded from the same
 * rows. States travel as plain uint32_t values, and the enums below give those values meaning.
 * Renumbering an entry therefore changes what existing callers ask for.
 */
#pragma once

#include <cstdint>

// The 3-D device's states and their values, numbered as callers set them.
namespace host::display::raster {

//   X(name, number, default value)
#define HOST_RASTER_RENDER_STATE_LIST(X)    \
  X(ANTIALIAS, 2, 0)                        \
  X(TEXTUREPERSPECTIVE, 4, 1)               \
  X(ZENABLE, 7, 1)                          \
  X(FILLMODE, 8, 3)                         \
  X(SHADEMODE, 9, 2)                        \
  X(ZWRITEENABLE, 14, 1)                    \
  X(ALPHATESTENABLE, 15, 0)                 \
  X(LASTPIXEL, 16, 1)                       \
  X(SRCBLEND, 19, 2)                        \
  X(DESTBLEND, 20, 1)                       \
  X(CULLMODE, 22, 3)                        \
  X(ZFUNC, 23, 4)                           \
  X(ALPHAREF, 24, 0)                        \
  X(ALPHAFUNC, 25, 8)                       \
  X(DITHERENABLE, 26, 0)                    \
  X(ALPHABLENDENABLE, 27, 0)                \
  X(FOGENABLE, 28, 0)                       \
  X(SPECULARENABLE, 29, 0)                  \
  X(TEXTUREFACTOR, 60, 0xFFFFFFFFu)         \
  X(WRAP0, 128, 0)                          \
  X(CLIPPING, 136, 1)                       \
  X(LIGHTING, 137, 1)                       \
  X(AMBIENT, 139, 0)                        \
  X(COLORVERTEX, 141, 1)                    \
  X(LOCALVIEWER, 142, 1)                    \
  X(NORMALIZENORMALS, 143, 0)               \
  X(DIFFUSEMATERIALSOURCE, 145, 1)          \
  X(SPECULARMATERIALSOURCE, 146, 2)         \
  X(AMBIENTMATERIALSOURCE, 147, 0)          \
  X(EMISSIVEMATERIALSOURCE, 148, 0)

// Each row expands to name = number, as in ZFUNC = 23, and the default column is dropped here.
// RasterDevice indexes an array of kRenderStateSlots (149) by these numbers, so a state above 148
// needs that array enlarged too.
enum class RenderState : uint32_t {
#define HOST_RASTER_RENDER_STATE_ENUM(name, number, value) name = number,
  HOST_RASTER_RENDER_STATE_LIST(HOST_RASTER_RENDER_STATE_ENUM)
#undef HOST_RASTER_RENDER_STATE_ENUM
};

//   X(name, number, default value at stage 0)
#define HOST_RASTER_STAGE_STATE_LIST(X) \
  X(COLOROP, 1, 4)                      \
  X(COLORARG1, 2, 2)                    \
  X(COLORARG2, 3, 1)                    \
  X(ALPHAOP, 4, 2)                      \
  X(ALPHAARG1, 5, 2)                    \
  X(ALPHAARG2, 6, 1)                    \
  X(TEXCOORDINDEX, 11, 0)               \
  X(ADDRESS, 12, 1)                     \
  X(ADDRESSU, 13, 1)                    \
  X(ADDRESSV, 14, 1)                    \
  X(BORDERCOLOR, 15, 0)                 \
  X(MAGFILTER, 16, 1)                   \
  X(MINFILTER, 17, 1)                   \
  X(MIPFILTER, 18, 1)                   \
  X(MIPMAPLODBIAS, 19, 0)               \
  X(MAXMIPLEVEL, 20, 0)                 \
  X(MAXANISOTROPY, 21, 1)

// The highest number, 21, is the last index that fits RasterDevice's kStageStateSlots (22) per
// stage.
enum class TextureStageState : uint32_t {
#define HOST_RASTER_STAGE_STATE_ENUM(name, number, value) name = number,
  HOST_RASTER_STAGE_STATE_LIST(HOST_RASTER_STAGE_STATE_ENUM)
#undef HOST_RASTER_STAGE_STATE_ENUM
};

// The defaults SRCBLEND 2 and DESTBLEND 1 are ONE and ZERO: source * 1 + destination * 0, which
// replaces the destination.
enum class Blend : uint32_t {
  ZERO = 1,
  ONE = 2,
  SRCCOLOR = 3,
  INVSRCCOLOR = 4,
  SRCALPHA = 5,
  INVSRCALPHA = 6,
  DESTALPHA = 7,
  INVDESTALPHA = 8,
  DESTCOLOR = 9,
  INVDESTCOLOR = 10,
  SRCALPHASAT = 11,
  BOTHSRCALPHA = 12,
  BOTHINVSRCALPHA = 13,
};

// Names the winding that is dropped, not the one kept: the default CULLMODE 3 discards
// counterclockwise triangles.
enum class Cull : uint32_t { NONE = 1, CW = 2, CCW = 3 };
enum class Shade : uint32_t { FLAT = 1, GOURAUD = 2, PHONG = 3 };
enum class Fill : uint32_t { POINT = 1, WIREFRAME = 2, SOLID = 3 };
// The incoming value is the left operand. With the default ZFUNC 4 (LESSEQUAL), a pixel at a depth
// equal to the stored one passes.
enum class Compare : uint32_t {
  NEVER = 1,
  LESS = 2,
  EQUAL = 3,
  LESSEQUAL = 4,
  GREATER = 5,
  NOTEQUAL = 6,
  GREATEREQUAL = 7,
  ALWAYS = 8,
};
// Counts from 0, unlike the neighbouring enums. By default diffuse comes from COLOR1 and specular
// from COLOR2, while ambient and emissive come from the material.
enum class MaterialSource : uint32_t { MATERIAL = 0, COLOR1 = 1, COLOR2 = 2 };

// The numbering has gaps at 9 and 11, so a range check from 1 to 14 would admit values with no
// operation here.
enum class TextureOp : uint32_t {
  DISABLE = 1,
  SELECTARG1 = 2,
  SELECTARG2 = 3,
  MODULATE = 4,
  MODULATE2X = 5,
  MODULATE4X = 6,
  ADD = 7,
  ADDSIGNED = 8,
  SUBTRACT = 10,
  BLENDDIFFUSEALPHA = 12,
  BLENDTEXTUREALPHA = 13,
  BLENDFACTORALPHA = 14,
};

// Texture-stage arguments: a source in the low bits and modifier bits.
namespace texture_arg {
// Separates the source from the modifiers: 0x12 & 0xF gives 2, kTexture, and the remaining 0x10 is
// kComplement.
constexpr uint32_t kSelectMask = 0xF;
constexpr uint32_t kDiffuse = 0;
constexpr uint32_t kCurrent = 1;
constexpr uint32_t kTexture = 2;
constexpr uint32_t kTFactor = 3;
constexpr uint32_t kSpecular = 4;
constexpr uint32_t kComplement = 0x10;
constexpr uint32_t kAlphaReplicate = 0x20;
}  // namespace texture_arg

enum class TextureAddress : uint32_t { WRAP = 1, MIRROR = 2, CLAMP = 3, BORDER = 4 };
// Magnification and minification filters share POINT 1 and LINEAR 2.
enum class TextureFilter : uint32_t { POINT = 1, LINEAR = 2 };
// Numbered differently from TextureFilter: POINT is 2 here but 1 there, so values can't be passed
// between the two unchanged.
enum class MipFilter : uint32_t { NONE = 1, POINT = 2, LINEAR = 3 };

// The type decides how vertices are shared: six vertices make two triangles as a list, but four as
// a strip or fan.
enum class PrimitiveType : uint32_t {
  POINTLIST = 1,
  LINELIST = 2,
  LINESTRIP = 3,
  TRIANGLELIST = 4,
  TRIANGLESTRIP = 5,
  TRIANGLEFAN = 6,
};

enum class TransformType : uint32_t { WORLD = 1, VIEW = 2, PROJECTION = 3 };
enum class LightType : uint32_t { POINT = 1, SPOT = 2, DIRECTIONAL = 3 };

// Flexible vertex format bits.
namespace fvf {
constexpr uint32_t kXyz = 0x2;
constexpr uint32_t kXyzRhw = 0x4;
// The position is a field, not independent flags, so mask first and compare the whole result. A
// value of 0x6 contains the kXyz bit yet equals neither kXyz nor kXyzRhw.
constexpr uint32_t kPositionMask = 0xE;
constexpr uint32_t kNormal = 0x10;
constexpr uint32_t kReserved1 = 0x20;
constexpr uint32_t kDiffuse = 0x40;
constexpr uint32_t kSpecular = 0x80;
// Holds a count in bits 8 to 11, not one flag per set: 0x200 means two coordinate sets, though its
// kTex1 bit is clear.
constexpr uint32_t kTexCountMask = 0xF00;
constexpr uint32_t kTex1 = 0x100;
// The three layouts drawn by the engine, 32 bytes each.
constexpr uint32_t kVertex = kXyz | kNormal | kTex1;                                // 0x112
// The reserved four bytes keep the size at 32: 12 for position, 4 reserved, 4 for each of two
// colours and 8 for the texture coordinates.
constexpr uint32_t kLVertex = kXyz | kReserved1 | kDiffuse | kSpecular | kTex1;     // 0x1E2
// The fourth position float takes the place of the reserved bytes: 16 + 4 + 4 + 8 = 32.
constexpr uint32_t kTLVertex = kXyzRhw | kDiffuse | kSpecular | kTex1;              // 0x1C4
}  // namespace fvf

}  // namespace host::display::raster
