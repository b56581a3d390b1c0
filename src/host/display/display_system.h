#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/display/display_config.h"
#include "host/display/display_device.h"
#include "host/display/fault_plan.h"
#include "host/display/presenter.h"

namespace host::display {

// The machine's displays: the factory of display devices. Start-up makes one
// (with the SDL2 presenter, or the memory presenter for tests and headless
// runs) and passes it to the code that opens the display.
class DisplaySystem {
 public:
  DisplaySystem(DisplayConfig config, std::shared_ptr<Presenter> presenter);

  const DisplayConfig& Config() const { return mConfig; }
  // What the windowing system says of the desktop now: its mode and its
  // colour count (-1 for more than 256 colours).
  using DesktopReader = std::function<bool(DisplayMode& mode, int32_t& colours)>;
  // Reads the desktop through `reader` from now on (the real display's);
  // without one the configured desktop stays.
  void SetDesktopReader(DesktopReader reader);
  // Reads the desktop again when a reader is set; answers the config.
  const DisplayConfig& RefreshDesktop();
  // The adapters in enumeration order; the first is the default one.
  const std::vector<AdapterConfig>& Adapters() const { return mConfig.adapters; }
  // A device on the adapter of that index: E_INVALIDARG for no such
  // adapter, E_FAIL for an adapter that cannot be opened.
  Result CreateDevice(size_t adapterIndex, std::unique_ptr<DisplayDevice>& out);
  // The faults planned for every device of this system.
  FaultPlan& Faults() { return *mFaults; }
  const std::shared_ptr<FaultPlan>& SharedFaults() const { return mFaults; }
  Presenter& GetPresenter() { return *mPresenter; }

 private:
  DisplayConfig mConfig;
  DesktopReader mDesktopReader;
  std::shared_ptr<Presenter> mPresenter;
  std::shared_ptr<FaultPlan> mFaults = std::make_shared<FaultPlan>();
};

}  // namespace host::display
