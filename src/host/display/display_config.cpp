/*
 * Builds a ready-made display configuration: one adapter with its modes, pixel formats and 3-D
 * capabilities. The desktop mode, colour count and surface limit keep the values given where they
 * are declared.
 */
#include "host/display/display_config.h"

#include "host/display/caps.h"

namespace host::display {

AdapterConfig DefaultAdapter() {
  AdapterConfig a;
  a.identifier.driver = "hadex-soft";
  a.identifier.description = "Hadex Software Display";
  a.identifier.driverVersion = 0x0001000000000001ull;
  a.identifier.vendorId = 0x1A;
  a.identifier.deviceId = 0x1;
  a.videoMemoryTotal = 256ull << 20;
  const uint32_t sizes[][2] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864}, {1280, 720},
                               {1280, 800}, {1280, 1024}, {1366, 768},  {1600, 900}, {1680, 1050},
                               {1920, 1080}, {1920, 1200}};
  for (const auto& s : sizes) {
    // Each size is listed at 16 bits and then at 32, so the 12 sizes make 24 modes at 60 Hz.
    for (uint32_t bits : {16u, 32u}) a.modes.push_back({s[0], s[1], bits, 60});
  }
  Device3DDesc d;
  d.description = "Hadex software rasteriser";
  d.name = "Hadex HAL";
  d.deviceCaps = device_caps::kHwRasterization | device_caps::kHwTransformAndLight;
  d.triShadeCaps = shade_caps::kColorGouraudRgb | shade_caps::kSpecularGouraudRgb;
  // Without kPow2 and kSquareOnly, callers that test these bits learn that textures need neither
  // power-of-two nor square sides.
  d.triTextureCaps = texture_caps::kAlpha;
  d.renderBitDepths = bit_depth::k16 | bit_depth::k32;
  d.zBufferBitDepths = bit_depth::k16 | bit_depth::k32;
  d.maxTextureWidth = 4096;
  d.maxTextureHeight = 4096;
  d.maxTextureAspectRatio = 4096;
  d.maxActiveLights = 8;
  a.devices3d.push_back(d);
  // These agree with the 16 and 32 bits in zBufferBitDepths; change both together, since callers
  // may go by either.
  a.zBufferFormats = {PixelFormat::kZ16, PixelFormat::kZ32};
  a.textureFormats = {PixelFormat::kA8R8G8B8, PixelFormat::kX8R8G8B8, PixelFormat::kR5G6B5,
                      PixelFormat::kA4R4G4B4};
  return a;
}

DisplayConfig DefaultDisplayConfig() {
  DisplayConfig c;
  c.adapters.push_back(DefaultAdapter());
  return c;
}

}  // namespace host::display
