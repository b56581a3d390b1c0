#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/display/pixel_format.h"

namespace host::display {

// A display mode: size, bits per pixel and refresh rate (0: default).
struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t refreshRate = 0;
  bool operator==(const DisplayMode&) const = default;
};

// The identity a graphics adapter reports about itself.
struct DeviceIdentifier {
  std::string driver;
  std::string description;
  uint64_t driverVersion = 0;
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t subSysId = 0;
  uint32_t revision = 0;
  std::array<uint32_t, 4> guid{};
};

// What a 3-D device of an adapter can do (the capability words callers
// test; the bits are in caps.h).
struct Device3DDesc {
  std::string description;
  std::string name;
  uint32_t deviceCaps = 0;
  uint32_t triShadeCaps = 0;
  uint32_t triTextureCaps = 0;
  uint32_t renderBitDepths = 0;
  uint32_t zBufferBitDepths = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxTextureAspectRatio = 0;
  uint32_t maxActiveLights = 0;
};

// One graphics adapter as tests or start-up describe it.
struct AdapterConfig {
  DeviceIdentifier identifier;
  // The default adapter has no GUID; secondary ones do.
  bool hasGuid = false;
  // False: creating a device on it fails with E_FAIL.
  bool canCreate = true;
  uint64_t videoMemoryTotal = 0;
  uint32_t monitorFrequency = 60;
  std::vector<DisplayMode> modes;
  std::vector<Device3DDesc> devices3d;
  std::vector<PixelFormat> zBufferFormats;
  std::vector<PixelFormat> textureFormats;
};

// The machine's displays: the adapters and the desktop mode.
struct DisplayConfig {
  std::vector<AdapterConfig> adapters;
  DisplayMode desktop{1920, 1080, 32, 60};
  // The desktop's colour count as the windowing system reports it; -1 for
  // more than 256 colours.
  int32_t desktopColours = -1;
  // Largest side of any surface; larger requests fail with E_INVALIDARG.
  uint32_t maxSurfaceSide = 16384;
};

// One adapter with 256 MB, the usual modes from 640 x 480 to 1920 x 1200 at
// 16 and 32 bits, and a hardware 3-D device with transform and lighting,
// 4096 x 4096 textures and 8 lights.
AdapterConfig DefaultAdapter();
DisplayConfig DefaultDisplayConfig();

}  // namespace host::display
