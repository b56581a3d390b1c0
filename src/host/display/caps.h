#pragma once

#include <cstdint>

// Capability and option bits of the display device, with the numbers that
// callers test: surface capabilities, pixel-format flags, cooperative levels,
// blit and flip options, and the 3-D device's capability words.
namespace host::display {

namespace surface_caps {
constexpr uint32_t kBackBuffer = 0x4;        // DDSCAPS_BACKBUFFER
constexpr uint32_t kComplex = 0x8;           // DDSCAPS_COMPLEX
constexpr uint32_t kFlip = 0x10;             // DDSCAPS_FLIP
constexpr uint32_t kOffscreenPlain = 0x40;   // DDSCAPS_OFFSCREENPLAIN
constexpr uint32_t kPrimarySurface = 0x200;  // DDSCAPS_PRIMARYSURFACE
constexpr uint32_t kSystemMemory = 0x800;    // DDSCAPS_SYSTEMMEMORY
constexpr uint32_t kTexture = 0x1000;        // DDSCAPS_TEXTURE
constexpr uint32_t k3DDevice = 0x2000;       // DDSCAPS_3DDEVICE
constexpr uint32_t kVideoMemory = 0x4000;    // DDSCAPS_VIDEOMEMORY
constexpr uint32_t kZBuffer = 0x20000;       // DDSCAPS_ZBUFFER
// Second capability word.
constexpr uint32_t kEnableAlphaChannel = 0x100;  // DDSCAPS2_ENABLEALPHACHANNEL
}  // namespace surface_caps

namespace pixel_flags {
constexpr uint32_t kAlphaPixels = 0x1;     // DDPF_ALPHAPIXELS
constexpr uint32_t kRgb = 0x40;            // DDPF_RGB
constexpr uint32_t kZBuffer = 0x400;       // DDPF_ZBUFFER
constexpr uint32_t kLuminance = 0x20000;   // DDPF_LUMINANCE
}  // namespace pixel_flags

namespace cooperative {
constexpr uint32_t kFullScreen = 0x1;    // DDSCL_FULLSCREEN
constexpr uint32_t kNormal = 0x8;        // DDSCL_NORMAL
constexpr uint32_t kExclusive = 0x10;    // DDSCL_EXCLUSIVE
constexpr uint32_t kFpuPreserve = 0x1000;  // DDSCL_FPUPRESERVE
}  // namespace cooperative

namespace blit_flags {
constexpr uint32_t kColorFill = 0x400;     // DDBLT_COLORFILL
constexpr uint32_t kDdFx = 0x800;          // DDBLT_DDFX (no tearing: accepted, no effect)
constexpr uint32_t kWait = 0x1000000;      // DDBLT_WAIT
}  // namespace blit_flags

namespace flip_status {
constexpr uint32_t kCanFlip = 0x1;     // DDGFS_CANFLIP
constexpr uint32_t kIsFlipDone = 0x2;  // DDGFS_ISFLIPDONE
}  // namespace flip_status

namespace lock_flags {
constexpr uint32_t kWait = 0x1;  // DDLOCK_WAIT
}  // namespace lock_flags

namespace clear_flags {
constexpr uint32_t kTarget = 0x1;   // D3DCLEAR_TARGET
constexpr uint32_t kZBuffer = 0x2;  // D3DCLEAR_ZBUFFER
constexpr uint32_t kStencil = 0x4;  // D3DCLEAR_STENCIL
}  // namespace clear_flags

// Render bit depths of a 3-D device.
namespace bit_depth {
constexpr uint32_t k32 = 0x100;  // DDBD_32
constexpr uint32_t k24 = 0x200;  // DDBD_24
constexpr uint32_t k16 = 0x400;  // DDBD_16
constexpr uint32_t k8 = 0x800;   // DDBD_8
}  // namespace bit_depth

namespace device_caps {
constexpr uint32_t kSeparateTextureMemories = 0x4000;  // D3DDEVCAPS_SEPARATETEXTUREMEMORIES
constexpr uint32_t kHwTransformAndLight = 0x10000;     // D3DDEVCAPS_HWTRANSFORMANDLIGHT
constexpr uint32_t kHwRasterization = 0x80000;         // D3DDEVCAPS_HWRASTERIZATION
}  // namespace device_caps

namespace shade_caps {
constexpr uint32_t kColorGouraudRgb = 0x8;       // D3DPSHADECAPS_COLORGOURAUDRGB
constexpr uint32_t kSpecularGouraudRgb = 0x200;  // D3DPSHADECAPS_SPECULARGOURAUDRGB
}  // namespace shade_caps

namespace texture_caps {
constexpr uint32_t kPow2 = 0x2;         // D3DPTEXTURECAPS_POW2
constexpr uint32_t kAlpha = 0x4;        // D3DPTEXTURECAPS_ALPHA
constexpr uint32_t kSquareOnly = 0x20;  // D3DPTEXTURECAPS_SQUAREONLY
}  // namespace texture_caps

}  // namespace host::display
