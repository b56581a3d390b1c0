/*
 * Builds and tears down the drawing context: the display, a 3D device that renders into its back
 * buffer, a depth buffer and the mouse image. Create holds the mutex shared with the cursor thread
 * while CreateLocked releases what stood before, opens the display, picks a 3D device and a depth
 * format, and may start over at 16 bits. A failed attempt can leave notes in members, such as a
 * lack of video memory, that steer the next one. Frames go out through the mouse object, which is
 * handed the presenting step as a callback.
 */
#include "core/render/display/directx.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "host/display/caps.h"
#include "host/display/raster/thread_count.h"

using host::display::Device3DDesc;
using host::display::PixelFormat;
using host::display::Result;
namespace caps = host::display::surface_caps;
namespace bit_depth = host::display::bit_depth;

namespace {

constexpr const char* kDirectXSource = "directx";

// The window frame around a client area: one edge and one sizing frame per
// axis, and the caption.
constexpr int32_t kEdge = 2;
constexpr int32_t kSizeFrame = 4;
constexpr int32_t kCaption = 19;

// The smallest texture side the game needs.
constexpr uint32_t kMinTextureSide = 1024;
constexpr int32_t kFewestDesktopColours = 16;
constexpr uint32_t kLowMemoryBitDepth = 16;
constexpr uint32_t kMinZBufferBits = 16;
constexpr const char* kExpandingAdapter = "SiS Mirage 3 Graphics";

// Intel chips that draw plain vertex lists wrongly; the blanks belong to the
// names as they appear in the description.
constexpr std::array<const char*, 5> kBrokenIndexedChips = {"82810E", "82945", "82845", " 915", " 965 "};

uint32_t RenderDepthFlag(uint32_t bitCount) {
  switch (bitCount) {
    case 8:
      return bit_depth::k8;
    case 16:
      return bit_depth::k16;
    case 24:
      return bit_depth::k24;
    default:
      return bit_depth::k32;
  }
}

// Appends a 32-bit word, least significant byte first.
void AppendWord(std::vector<uint8_t>& out, uint64_t value) {
  // Values above 32 bits are capped, not cut: 4 GiB would otherwise be written as 0. The shifts
  // put 0x400 out as 00 04 00 00.
  const auto word = static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

}  // namespace

std::string FormatHexBytes(const uint8_t* bytes, int count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  if (bytes == nullptr || count <= 0) return text;
  text.reserve(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::vector<uint8_t> TDXContext::DisplayCapsRecord(const host::display::DeviceCapsInfo& caps) {
  std::vector<uint8_t> record;
  record.reserve(kDisplayCapsSize);
  AppendWord(record, kDisplayCapsSize);
  AppendWord(record, caps.videoMemoryTotal);
  AppendWord(record, caps.videoMemoryFree);
  record.resize(kDisplayCapsSize, 0);
  return record;
}

std::vector<uint8_t> TDXContext::DeviceCapsRecord(const host::display::Device3DDesc& desc) {
  std::vector<uint8_t> record;
  record.reserve(kDeviceCapsSize);
  for (const uint32_t word :
       {static_cast<uint32_t>(kDeviceCapsSize), desc.deviceCaps, desc.triShadeCaps,
        desc.triTextureCaps, desc.renderBitDepths, desc.zBufferBitDepths, desc.maxTextureWidth,
        desc.maxTextureHeight, desc.maxTextureAspectRatio, desc.maxActiveLights}) {
    AppendWord(record, word);
  }
  record.resize(kDeviceCapsSize, 0);
  return record;
}

TDXContext::TDXContext(host::display::DisplaySystem& system, host::window::WindowSystem& windows,
                       const DxErrorReport& errors, TSettingsStore& settings)
    : mSystem(system),
      mErrors(errors),
      mSettings(settings),
      mDisplay(system, windows, errors),
      mMouse(mDisplay, errors, mMouseMutex) {
  ReadDesktopMode();
}

TDXContext::~TDXContext() {
  // The 3D device draws into the display's back buffer, so it goes before the display releases
  // that buffer.
  mDevice.reset();
  mDisplay.DestroyObjects();
}

void TDXContext::SetPlacement(const DisplayPlacement& placement) {
  mPlacement = placement;
  SetActiveViewportScale(placement.viewportScale);
}

void TDXContext::SetActiveViewportScale(float scale) {
  if (scale == mActiveViewportScale) return;
  // CreateLocked reads this scale for the back buffer's size in a host window, so a change here
  // reaches that size at the next creation.
  mActiveViewportScale = scale;
  // The cursor thread reads the mouse image's scale under this mutex.
  std::lock_guard<std::recursive_timed_mutex> hold(mMouseMutex);
  mMouse.SetViewportScale(scale);
}

bool TDXContext::Report(Result result, int line) const {
  return mErrors.Check(result, kDirectXSource, line);
}

void TDXContext::SetDesktopMode(int32_t colours, int32_t width, int32_t height) {
  mDesktopColours = colours;
  mDesktopWidth = width;
  mDesktopHeight = height;
}

void TDXContext::ReadDesktopMode() {
  const auto& config = mSystem.RefreshDesktop();
  SetDesktopMode(config.desktopColours, static_cast<int32_t>(config.desktop.width),
                 static_cast<int32_t>(config.desktop.height));
}

bool TDXContext::IsWindowTooLarge(uint32_t width, uint32_t height) const {
  // Widened to 64 bits so the sums can't wrap. A 1024 x 768 client area needs 1030 x 793, so it
  // doesn't fit a 1024 x 768 desktop; an exact fit passes.
  return static_cast<int64_t>(width) + kEdge + kSizeFrame > mDesktopWidth ||
         static_cast<int64_t>(height) + kEdge + kSizeFrame + kCaption > mDesktopHeight;
}

// The order matters: the mouse surfaces and the 3D device go while the display still stands, and
// the desktop mode is restored while there is a DirectDraw device to ask.
void TDXContext::ReleaseDevice() {
  mMouse.DestroySurfaces();
  mDevice.reset();
  mDirect3D = false;
  mDisplay.RestoreDisplayMode();
  mDisplay.DestroyObjects();
}

bool TDXContext::SetMousePicture(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                                 int32_t hotX, int32_t hotY, bool alpha) {
  return mMouse.SetPicture(pixels, width, height, pitch, hotX, hotY, alpha);
}

Result TDXContext::UpdateFrame() {
  return mMouse.PresentFrame([this] {
    // A window copy waits for the blank here when mVSync is on; full screen leaves the timing to
    // the flip.
    if (mDisplay.IsWindowed() && mVSync && GetDirectDraw()) {
      GetDirectDraw()->WaitForVerticalBlank();
    }
    return mDisplay.Present();
  });
}

void TDXContext::PresentPending() {
  mMouse.ApplyCursorThreadRequests();
  // The cursor thread sets the shown area and the front's pixels under the
  // same hold.
  std::lock_guard<std::recursive_timed_mutex> hold(mMouseMutex);
  if (auto* directDraw = GetDirectDraw()) {
    directDraw->PresentPending();
  }
}

std::string TDXContext::FormatDeviceIdentifier(const host::display::DeviceIdentifier& id) {
  // A version of 0x0004000E00000A28 prints as 4000e:a28, as %x drops leading zeros.
  const auto high = static_cast<uint32_t>(id.driverVersion >> 32);
  const auto low = static_cast<uint32_t>(id.driverVersion);
  auto format = [&](char* buffer, size_t size) {
    return std::snprintf(
        buffer, size,
        "Device identifier:  \n  Driver: '%s'\n  Description: '%s'\n  Version: %x:%x\n  Vendor ID: %x (%d)\n"
        "  Device ID: %x (%d)\n  SubSys:  : %x (%d)\n  Revision:  %x (%d)\n  GUID:      %x:%x:%x:%x\n",
        id.driver.c_str(), id.description.c_str(), high, low, id.vendorId, static_cast<int>(id.vendorId),
        id.deviceId, static_cast<int>(id.deviceId), id.subSysId, static_cast<int>(id.subSysId), id.revision,
        static_cast<int>(id.revision), id.guid[0], id.guid[1], id.guid[2], id.guid[3]);
  };
  // The first pass writes nothing and gives the length; the second needs one more byte for the
  // terminator, which the last resize takes off again.
  const int size = format(nullptr, 0);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  format(text.data(), text.size());
  text.resize(static_cast<size_t>(size));
  return text;
}

bool TDXContext::HasBrokenIndexedVertices(const std::string& description) {
  if (description.find("Intel") == std::string::npos) {
    return false;
  }
  for (const char* chip : kBrokenIndexedChips) {
    if (description.find(chip) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Needs mDevice, so it runs after Create3DDevice has succeeded. The two flags keep the messages
// from repeating when the display is created again.
void TDXContext::ReportDrawingThreads() {
  using host::display::raster::ChooseDisplayThreadCount;
  using host::display::raster::kDisplayThreadsVariable;
  if (!mThreadSettingReported) {
    const std::string ignored = ChooseDisplayThreadCount().ignoredSetting;
    if (!ignored.empty()) {
      mThreadSettingReported = true;
      Log("%s=\"%s\" is not a thread count (a whole number from 1): "
          "the display draws on %u threads",
          kDisplayThreadsVariable, ignored.c_str(), mDevice->ThreadCount());
    }
  }
  const unsigned refused = mDevice->RefusedThreads();
  if (refused > 0 && !mRefusedThreadsReported) {
    mRefusedThreadsReported = true;
    const unsigned threads = mDevice->ThreadCount();
    if (threads > 1) {
      Log("The system refused the display a drawing thread: it draws on %u threads instead of %u",
          threads, threads + refused);
    } else {
      Log("The system refused the display a drawing thread: "
          "it draws on the calling thread alone instead of %u threads",
          threads + refused);
    }
  }
}

// Relies on mDisplayModeDesc having been read, as the device must render at that depth. Software
// renderers qualify just in a host window. The last suitable device wins, unless one with hardware
// transform and lighting ends the search early; its description goes to mDeviceDesc, and index is
// set only on success.
bool TDXContext::Choose3DDevice(size_t& index) {
  namespace device_caps = host::display::device_caps;
  const uint32_t wanted = RenderDepthFlag(mDisplayModeDesc.pixelFormat.bitCount);
  const auto& devices = GetDirectDraw()->Enum3DDevices();
  bool found = false;
  for (size_t i = 0; i < devices.size(); ++i) {
    const Device3DDesc& device = devices[i];
    const bool hardware = (device.deviceCaps & device_caps::kHwRasterization) != 0;
    if ((hardware || mPlacement.hostWindow) && (device.renderBitDepths & wanted) &&
        (device.triShadeCaps & host::display::shade_caps::kColorGouraudRgb)) {
      mDeviceDesc = device;
      mHardwareDevice = hardware;
      index = i;
      found = true;
      // A later suitable device replaces this one, unless this one also
      // transforms and lights in hardware.
      if (hardware && (device.deviceCaps & device_caps::kHwTransformAndLight)) {
        break;
      }
    }
  }
  return found;
}

bool TDXContext::ChooseZBufferFormat(PixelFormat& format) const {
  for (PixelFormat candidate : GetDirectDraw()->EnumZBufferFormats()) {
    const auto desc = host::display::DescribeFormat(candidate);
    // The equality also passes over formats that carry further flags. The first match wins, so the
    // enumeration order decides between 16 and 24 bits.
    if (desc.flags == host::display::pixel_flags::kZBuffer && desc.bitCount >= kMinZBufferBits) {
      format = candidate;
      return true;
    }
  }
  return false;
}

bool TDXContext::Create(host::window::WindowHandle window, bool fullScreen, uint32_t width, uint32_t height,
                        uint32_t bitsPerPixel, uint32_t flags) {
  if (mPlacement.hostWindow) {
    fullScreen = false;
    mWindowOutOfVideoMemory = false;
  }
  std::lock_guard<std::recursive_timed_mutex> hold(mMouseMutex);
  // Errors are reported deep inside the creation, so the count is compared before and after; a
  // change together with a failure marks a lack of memory.
  const uint64_t lackedBefore = mErrors.OutOfMemoryCount();
  const bool created = CreateLocked(window, fullScreen, width, height, bitsPerPixel, flags);
  mLastCreateLackedMemory = !created && mErrors.OutOfMemoryCount() != lackedBefore;
  // A windowed attempt leaves the display's answer from an earlier full-screen one standing, hence
  // the test of fullScreen.
  mLastCreateSizeNotOffered = !created && fullScreen && mDisplay.LastSizeNotOffered();
  return created;
}

// Runs with mMouseMutex held by Create. A false return may leave the device and buffers standing;
// the ReleaseDevice at the start of the next call clears them. Some failures also set a member
// that changes how the next attempt goes.
bool TDXContext::CreateLocked(host::window::WindowHandle window, bool fullScreen, uint32_t width, uint32_t height,
                              uint32_t bitsPerPixel, uint32_t flags) {
  ReleaseDevice();
  // Read after the release has restored the desktop mode; before it, the size could be that of the
  // full-screen mode.
  ReadDesktopMode();

  const bool windowed = !fullScreen;
  if (!mPlacement.hostWindow && windowed && IsWindowTooLarge(width, height)) {
    return false;
  }
  // Windows gives -1 colours for a desktop deeper than 8 bits, which passes. A count of 16 or
  // fewer refuses both kinds of display; 256 refuses just a window, since full screen sets its own
  // mode.
  if (mDesktopColours != -1) {
    if (mDesktopColours <= kFewestDesktopColours) {
      mDesktopFewColours = true;
      return false;
    }
    if (windowed) {
      return false;
    }
  }
  if (windowed && mWindowOutOfVideoMemory) {
    return false;
  }

  // The screen is taken keeping the floating-point precision when the
  // game asks for it.
  mDisplay.SetFpuPreserve(mSettings.IsEnabled(kSettingFpuPrecision));
  uint32_t surfaceWidth = width;
  uint32_t surfaceHeight = height;
  if (fullScreen) {
    if (!Report(mDisplay.CreateFullScreenDisplay(window, width, height, bitsPerPixel, flags), __LINE__)) {
      return false;
    }
  } else {
    if (mPlacement.hostWindow) {
      // Adding 0.5 before the cut rounds to the nearest: 333 at a scale of 1.5 is 499.5 and gives
      // 500.
      surfaceWidth = static_cast<uint32_t>(static_cast<float>(width) * mActiveViewportScale + 0.5f);
      surfaceHeight =
          static_cast<uint32_t>(static_cast<float>(height) * mActiveViewportScale + 0.5f);
    }
    const Result result = mDisplay.CreateWindowedDisplay(window, mChildWindow, surfaceWidth, surfaceHeight,
                                                         mBackBufferInVideoMemory, flags);
    if (result == Result::DDERR_OUTOFVIDEOMEMORY) {
      mWindowOutOfVideoMemory = true;
    }
    if (!Report(result, __LINE__)) {
      return false;
    }
  }

  // This reference ends with the device: it can't be used after ReleaseDevice or the nested
  // CreateLocked below.
  host::display::DisplayDevice& directDraw = *GetDirectDraw();
  Report(directDraw.GetDisplayMode(mDisplayModeDesc), __LINE__);
  if (!Report(directDraw.QueryDirect3D(), __LINE__)) {
    return false;
  }
  mDirect3D = true;

  // Choose3DDevice writes this only when it finds a suitable device, so the value of an earlier
  // creation has to go.
  mHardwareDevice = false;
  size_t deviceIndex = 0;
  const bool chosen = Choose3DDevice(deviceIndex);
  if ((!chosen || !mHardwareDevice) && !mPlacement.hostWindow) {
    Log("TDXContext::Create failed! Could not find a hardware renderer.");
    return false;
  }
  if (!chosen) {
    return false;
  }

  PixelFormat zFormat = PixelFormat::kZ16;
  if (!ChooseZBufferFormat(zFormat)) {
    Report(Result::DDERR_INVALIDPIXELFORMAT, __LINE__);
    return false;
  }
  // The depth buffer takes the back buffer's size and sits where the renderer works: video memory
  // for hardware, system memory for software.
  const uint32_t zCaps = caps::kZBuffer | (mHardwareDevice ? caps::kVideoMemory : caps::kSystemMemory);
  std::unique_ptr<CDisplaySurface> zBuffer;
  Result result = mDisplay.CreateSurface(zBuffer, surfaceWidth, surfaceHeight, &zFormat, &zCaps);
  if (result != Result::DD_OK) {
    if (result == Result::DDERR_OUTOFVIDEOMEMORY && windowed) {
      mWindowOutOfVideoMemory = true;
    }
    Report(result, __LINE__);
    return false;
  }
  // Attached before the 3D device is made, because Direct3D takes its depth buffer from the render
  // target at that moment. The reset then drops just the local share.
  Report(GetBackBuffer()->AddAttachedSurface(zBuffer->GetSurface()), __LINE__);
  zBuffer.reset();

  result = directDraw.Create3DDevice(deviceIndex, GetBackBuffer(), mDevice);
  // The flag makes the next windowed creation ask for a back buffer in video memory; this attempt
  // still fails.
  if (result == Result::D3DERR_SURFACENOTINVIDMEM) {
    mBackBufferInVideoMemory = true;
    return false;
  }
  if (result == Result::DDERR_NOPALETTEATTACHED) {
    mDesktopColours = 32;
    return false;
  }
  if (!Report(result, __LINE__)) {
    return false;
  }
  ReportDrawingThreads();
  mMouse.Reset();

  // Both sides must reach 1024, so a limit of 2048 x 512 is refused.
  if (mDeviceDesc.maxTextureWidth < kMinTextureSide || mDeviceDesc.maxTextureHeight < kMinTextureSide) {
    Log("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
    ReleaseDevice();
    return false;
  }

  // The display's capabilities, for the dump that ends a creation.
  host::display::DeviceCapsInfo displayCaps;
  Report(directDraw.GetCaps(displayCaps), __LINE__);

  host::display::DeviceIdentifier identifier;
  Report(directDraw.GetDeviceIdentifier(identifier), __LINE__);
  const std::string text = FormatDeviceIdentifier(identifier);
  Log("%s", text.c_str());
  // Appended, so the text grows with each creation; one that falls back to 16 bits below adds the
  // identifier twice but the capability dumps just once.
  mDeviceText += text;

  if (HasBrokenIndexedVertices(identifier.description)) {
    mSettings.SetConfig(kSettingBrokenIndexedVerts, "1");
  }
  if (identifier.description == kExpandingAdapter) {
    mExpandIndexedVertices = true;
  }
  // Every supported system counts as a current Windows here.
  if (mSettings.IsEnabled(kSettingLargeVramUsage) && mExpandIndexedVertices && !mPlacement.hosted &&
      !mPlacement.hostWindow && bitsPerPixel > kLowMemoryBitDepth) {
    // The nested call starts by releasing this display. It can't repeat itself, as its depth of 16
    // fails the test for more than 16.
    mRequestedLowMemoryVideo = true;
    return CreateLocked(window, fullScreen, width, height, kLowMemoryBitDepth, flags);
  }
  const std::vector<uint8_t> displayRecord = DisplayCapsRecord(displayCaps);
  const std::vector<uint8_t> deviceRecord = DeviceCapsRecord(mDeviceDesc);
  mDeviceText +=
      "DDCAPS: " + FormatHexBytes(displayRecord.data(), static_cast<int>(displayRecord.size())) +
      "\n";
  mDeviceText +=
      "D3DDESC: " + FormatHexBytes(deviceRecord.data(), static_cast<int>(deviceRecord.size())) +
      "\n";
  // Made last, when no further step can fail or fall back and release the display.
  mMouse.CreateSurfaces();
  return true;
}
