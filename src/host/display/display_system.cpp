/*
 * Creates display devices from one configuration, the desktop part of which can be refreshed
 * through an installed reader. Each device gets its own DeviceShared, but all of them use the
 * system's one fault plan and one presenter.
 */
#include "host/display/display_system.h"

#include "host/display/device_shared.h"

namespace host::display {

DisplaySystem::DisplaySystem(DisplayConfig config, std::shared_ptr<Presenter> presenter)
    : mConfig(std::move(config)), mPresenter(std::move(presenter)) {}

void DisplaySystem::SetDesktopReader(DesktopReader reader) {
  mDesktopReader = std::move(reader);
  RefreshDesktop();
}

const DisplayConfig& DisplaySystem::RefreshDesktop() {
  DisplayMode mode = mConfig.desktop;
  int32_t colours = mConfig.desktopColours;
  // The reader fills local copies, so a reader that fails or reports a zero side leaves the
  // configured desktop as it was.
  if (mDesktopReader && mDesktopReader(mode, colours) && mode.width > 0 && mode.height > 0) {
    mConfig.desktop = mode;
    mConfig.desktopColours = colours;
  }
  return mConfig;
}

Result DisplaySystem::CreateDevice(size_t adapterIndex, std::unique_ptr<DisplayDevice>& out) {
  out.reset();
  // The fault is taken before the index is checked, so calls with a bad index are counted too.
  if (auto fault = mFaults->Take(DeviceCall::CreateDevice)) return *fault;
  if (adapterIndex >= mConfig.adapters.size()) return Result::E_INVALIDARG;
  const AdapterConfig& adapter = mConfig.adapters[adapterIndex];
  if (!adapter.canCreate) return Result::E_FAIL;
  auto shared = std::make_shared<DeviceShared>(mFaults, adapter.videoMemoryTotal);
  out = std::make_unique<DisplayDevice>(std::move(shared), adapter, mConfig, mPresenter);
  return Result::DD_OK;
}

}  // namespace host::display
