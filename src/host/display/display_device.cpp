/*
 * Runs a display device in the manner of DirectDraw: it keeps the cooperative level and the mode,
 * makes surfaces within a video-memory budget and creates the raster device that draws 3-D. A
 * cooperative level must be set before a primary surface is made, and an exclusive one before the
 * mode is changed. A real mode change marks the live surfaces lost, and RestoreAllSurfaces calls
 * Restore on them. Changes of the front buffer arrive through a hook in the shared state and reach
 * the presenter on the owner's thread alone; those from other threads wait for PresentPending.
 */
#include "host/display/display_device.h"

#include <algorithm>
#include <new>

#include "host/display/caps.h"
#include "host/display/device_shared.h"
#include "host/display/raster/raster_device.h"
#include "host/os/memory_room.h"

namespace host::display {

// The thread that constructs the device becomes its owner, the one on which the presenter is
// called.
DisplayDevice::DisplayDevice(std::shared_ptr<DeviceShared> shared, const AdapterConfig& adapter,
                             const DisplayConfig& config, std::shared_ptr<Presenter> presenter)
    : mShared(std::move(shared)),
      mAdapter(adapter),
      mDesktop(config.desktop),
      mMode(config.desktop),
      mMaxSurfaceSide(config.maxSurfaceSide),
      mPresenter(std::move(presenter)),
      mOwner(std::this_thread::get_id()) {
  // The hook holds a bare pointer to this device, and the shared state can outlive it, so the
  // destructor has to clear the hook.
  mShared->SetFrontChanged([this](Surface& front) { OnFrontChanged(front); });
}

DisplayDevice::~DisplayDevice() { mShared->SetFrontChanged(nullptr); }

FaultPlan& DisplayDevice::Faults() { return mShared->Faults(); }

Result DisplayDevice::SetCooperativeLevel(WindowHandle, uint32_t flags) {
  if (auto fault = mShared->Fault(DeviceCall::SetCooperativeLevel)) return *fault;
  const bool full = (flags & cooperative::kFullScreen) != 0;
  const bool exclusive = (flags & cooperative::kExclusive) != 0;
  const bool normal = (flags & cooperative::kNormal) != 0;
  // Accepts full screen together with exclusive (0x11), or normal without either (0x8); 0x1, 0x10
  // and 0x19 are refused. Other bits are stored unchecked. An accepted value is therefore never 0,
  // which CreateSurface relies on to tell that no level was set.
  if (full != exclusive || (normal && full) || (!normal && !full)) return Result::E_INVALIDARG;
  mCooperative = flags;
  return Result::DD_OK;
}

Result DisplayDevice::TestCooperativeLevel() {
  if (auto fault = mShared->Fault(DeviceCall::TestCooperativeLevel)) return *fault;
  return Result::DD_OK;
}

std::vector<DisplayMode> DisplayDevice::EnumDisplayModes(const DisplayMode* filter) const {
  std::vector<DisplayMode> out;
  for (const DisplayMode& m : mAdapter.modes) {
    if (filter != nullptr) {
      // A zero field in the filter matches anything. The refresh rate is not compared.
      if ((filter->width != 0 && m.width != filter->width) || (filter->height != 0 && m.height != filter->height) ||
          (filter->bitsPerPixel != 0 && m.bitsPerPixel != filter->bitsPerPixel)) {
        continue;
      }
    }
    out.push_back(m);
  }
  return out;
}

Result DisplayDevice::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate) {
  if (auto fault = mShared->Fault(DeviceCall::SetDisplayMode)) return *fault;
  if ((mCooperative & cooperative::kExclusive) == 0) return Result::DDERR_NOEXCLUSIVEMODE;
  // With a refresh rate of 0 the first listed mode of that size and depth is taken, so the order
  // of the adapter's modes matters.
  const auto it = std::find_if(mAdapter.modes.begin(), mAdapter.modes.end(), [&](const DisplayMode& m) {
    return m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel &&
           (refreshRate == 0 || m.refreshRate == refreshRate);
  });
  if (it == mAdapter.modes.end()) return Result::DDERR_UNSUPPORTEDMODE;
  // Setting the current mode again leaves the surfaces intact.
  if (!(*it == mMode)) {
    mMode = *it;
    LoseAllSurfaces();
  }
  return Result::DD_OK;
}

Result DisplayDevice::RestoreDisplayMode() {
  if (auto fault = mShared->Fault(DeviceCall::RestoreDisplayMode)) return *fault;
  // The desktop mode is taken as configured, without a search in the adapter's modes and without
  // asking for the exclusive level.
  if (!(mMode == mDesktop)) {
    mMode = mDesktop;
    LoseAllSurfaces();
  }
  return Result::DD_OK;
}

// Every depth but 16 maps to a 32-bit format, so callers must deal with other depths themselves:
// CreateSurface refuses them for a primary surface and GetDisplayMode overwrites the bit count.
PixelFormat DisplayDevice::ModeFormat(uint32_t bitsPerPixel, bool alpha) const {
  if (bitsPerPixel == 16) return PixelFormat::kR5G6B5;
  return alpha ? PixelFormat::kA8R8G8B8 : PixelFormat::kX8R8G8B8;
}

Result DisplayDevice::GetDisplayMode(DisplayModeDesc& out) const {
  out.width = mMode.width;
  out.height = mMode.height;
  out.refreshRate = mMode.refreshRate;
  out.pixelFormat = DescribeFormat(ModeFormat(mMode.bitsPerPixel, false));
  // Modes the surfaces cannot take (8 or 24 bits) still report their depth.
  out.pixelFormat.bitCount = mMode.bitsPerPixel;
  return Result::DD_OK;
}

Result DisplayDevice::GetCaps(DeviceCapsInfo& out) const {
  out.videoMemoryTotal = mShared->VideoMemoryTotal();
  out.videoMemoryFree = mShared->VideoMemoryFree();
  return Result::DD_OK;
}

Result DisplayDevice::GetDeviceIdentifier(DeviceIdentifier& out) {
  if (auto fault = mShared->Fault(DeviceCall::GetDeviceIdentifier)) return *fault;
  out = mAdapter.identifier;
  return Result::DD_OK;
}

Result DisplayDevice::GetMonitorFrequency(uint32_t& out) const {
  // A mode's refresh rate of 0 means the default, for which the adapter's monitor frequency stands
  // in.
  out = mMode.refreshRate != 0 ? mMode.refreshRate : mAdapter.monitorFrequency;
  return Result::DD_OK;
}

Result DisplayDevice::CreateSurface(const SurfaceDesc& request, std::shared_ptr<Surface>& out,
                                    uint32_t backBufferCount) {
  // Emptied before any check, so a failed call leaves no old surface behind. If this was the last
  // reference to the old primary, mFront expires here and a new primary can be made.
  out.reset();
  if (auto fault = mShared->Fault(DeviceCall::CreateSurface)) return *fault;
  SurfaceDesc desc = request;
  const bool primary = (desc.caps & surface_caps::kPrimarySurface) != 0;
  if (primary) {
    if (mCooperative == 0) return Result::DDERR_NOCOOPERATIVELEVELSET;
    // mFront is a weak reference: the device does not keep the primary alive, and only one still
    // in use blocks another.
    if (auto existing = mFront.lock()) return Result::DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (mMode.bitsPerPixel != 16 && mMode.bitsPerPixel != 32) return Result::DDERR_INVALIDPIXELFORMAT;
    // A primary takes its size and format from the mode; whatever the caller asked for is
    // replaced.
    desc.width = mMode.width;
    desc.height = mMode.height;
    desc.format = ModeFormat(mMode.bitsPerPixel, (desc.caps2 & surface_caps::kEnableAlphaChannel) != 0);
    if (backBufferCount > 1) return Result::E_INVALIDARG;
    if (backBufferCount == 1 && (mCooperative & cooperative::kExclusive) == 0) {
      return Result::DDERR_NOEXCLUSIVEMODE;
    }
  } else if (backBufferCount != 0) {
    return Result::E_INVALIDARG;
  }
  if (desc.width == 0 || desc.height == 0 || desc.width > mMaxSurfaceSide || desc.height > mMaxSurfaceSide) {
    return Result::E_INVALIDARG;
  }
  const bool depth = IsDepthFormat(desc.format);
  // A depth format and the z-buffer capability must come together; either one alone is refused.
  if (depth != ((desc.caps & surface_caps::kZBuffer) != 0)) return Result::DDERR_INVALIDPIXELFORMAT;
  const bool system = (desc.caps & surface_caps::kSystemMemory) != 0;
  if (system && (desc.caps & surface_caps::kVideoMemory)) return Result::DDERR_INVALIDCAPS;
  // Rows are rounded up to a multiple of 4 bytes: 3 pixels of 2 bytes make 6, which become 8.
  const uint64_t bytes = static_cast<uint64_t>((desc.width * BytesPerPixel(desc.format) + 3u) & ~3u) * desc.height;
  const uint32_t count = primary ? 1 + backBufferCount : 1;
  // Front and back buffer are reserved in one step, so that both fit or neither is made. At 1920 x
  // 1080 and 32 bits that is 2 x 8294400 bytes.
  if (!system && !mShared->ReserveVideoMemory(bytes * count)) return Result::DDERR_OUTOFVIDEOMEMORY;
  // A machine out of memory refuses the surface as a device out of memory
  // does: the caller's failure path takes it. A surface made gives its video
  // memory back as it goes; what was reserved for those not made is given
  // back here.
  std::shared_ptr<Surface> surface;
  uint32_t made = 0;
  // Asked first: an allocation that fails cannot be taken back everywhere
  // (a sanitized build ends the process on it).
  if (!host::os::HasMemoryFor(static_cast<std::size_t>(bytes * count))) {
    if (!system) mShared->ReleaseVideoMemory(bytes * count);
    return Result::E_OUTOFMEMORY;
  }
  try {
    surface = std::make_shared<Surface>(mShared, desc);
    ++made;
    mShared->Register(surface);
    if (primary && backBufferCount == 1) {
      SurfaceDesc backDesc = desc;
      // The back buffer copies the front's size and format. The added 3-D capability marks it as a
      // render target that Create3DDevice accepts.
      backDesc.caps = (desc.caps & ~surface_caps::kPrimarySurface) | surface_caps::kBackBuffer | surface_caps::k3DDevice;
      auto back = std::make_shared<Surface>(mShared, backDesc);
      ++made;
      mShared->Register(back);
      surface->AddAttachedSurface(back);
    }
  } catch (const std::bad_alloc&) {
    // If the back buffer fails after the front was made, count is 2 and made is 1: one share is
    // released here, the other by the front surface as it is destroyed. Releasing both here would
    // count the front's share twice.
    if (!system) mShared->ReleaseVideoMemory(bytes * (count - made));
    return Result::E_OUTOFMEMORY;
  }
  // Recorded only once the whole chain exists, so a failed attempt does not block the next one.
  if (primary) mFront = surface;
  out = std::move(surface);
  return Result::DD_OK;
}

Result DisplayDevice::RestoreAllSurfaces() {
  if (auto fault = mShared->Fault(DeviceCall::RestoreAllSurfaces)) return *fault;
  for (const auto& s : mShared->Surfaces()) s->Restore();
  return Result::DD_OK;
}

Result DisplayDevice::FlipToGDISurface() {
  if (auto fault = mShared->Fault(DeviceCall::FlipToGDISurface)) return *fault;
  return Result::DD_OK;
}

Result DisplayDevice::WaitForVerticalBlank() {
  if (auto fault = mShared->Fault(DeviceCall::WaitForVerticalBlank)) return *fault;
  return Result::DD_OK;
}

void DisplayDevice::LoseAllSurfaces() {
  // The list holds strong references taken under the shared lock, so no surface can go away during
  // the loop, and the lock is free while MarkLost runs.
  for (const auto& s : mShared->Surfaces()) s->MarkLost();
}

void DisplayDevice::OnFrontChanged(Surface& front) {
  // On another thread, or without a presenter, the change is only noted. Several such changes
  // collapse into one pending frame, since the flag holds no count.
  if (std::this_thread::get_id() != mOwner || !mPresenter) {
    mFramePending = true;
    return;
  }
  mFramePending = false;
  // An empty present area means the whole front buffer. Show gets the part that the front covers
  // as well as the full area: with a 640 x 480 front and an area of 800 x 600 from the same
  // corner, these are 640 x 480 and 800 x 600.
  const TRect whole = mPresentArea.IsEmpty() ? front.Bounds() : mPresentArea;
  TRect area;
  area.Intersect(whole, front.Bounds());
  if (area.IsEmpty()) return;
  mPresenter->Show(front, area, whole);
}

void DisplayDevice::PresentPending() {
  // Cleared in one atomic step before showing, so a change that arrives meanwhile sets the flag
  // anew and is not lost. Called from a thread other than the owner's, OnFrontChanged just sets it
  // again.
  if (!mFramePending.exchange(false)) return;
  if (auto front = mFront.lock()) OnFrontChanged(*front);
}

Result DisplayDevice::QueryDirect3D() {
  if (auto fault = mShared->Fault(DeviceCall::QueryDirect3D)) return *fault;
  // An adapter without 3-D devices is valid; it answers here that 3-D is not implemented.
  return mAdapter.devices3d.empty() ? Result::E_NOTIMPL : Result::DD_OK;
}

Result DisplayDevice::Create3DDevice(size_t deviceIndex, const std::shared_ptr<Surface>& renderTarget,
                                     std::unique_ptr<raster::RasterDevice>& out) {
  out.reset();
  if (auto fault = mShared->Fault(DeviceCall::Create3DDevice)) return *fault;
  if (deviceIndex >= mAdapter.devices3d.size() || !renderTarget) return Result::E_INVALIDARG;
  // Either capability is enough for a render target, but a depth surface is refused whatever its
  // bits say.
  if ((renderTarget->Desc().caps & (surface_caps::k3DDevice | surface_caps::kBackBuffer)) == 0 ||
      IsDepthFormat(renderTarget->Format())) {
    return Result::DDERR_INVALIDCAPS;
  }
  out = std::make_unique<raster::RasterDevice>(mShared, mAdapter.devices3d[deviceIndex], renderTarget);
  return Result::DD_OK;
}

}  // namespace host::display
