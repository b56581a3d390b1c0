#include "host/window/factory/window_system_factory.h"

#include <cstdlib>
#include <string_view>

#include "host/window/memory/memory_window_backend.h"
#include "host/window/sdl/sdl_window_backend.h"

namespace host::window {
namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

BackendKind ChooseBackend() {
  if (const char* forced = std::getenv(kBackendVariable)) {
    if (std::string_view(forced) == "sdl") return BackendKind::kSdl;
    if (std::string_view(forced) == "memory") return BackendKind::kMemory;
  }
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return BackendKind::kMemory;
  // Starting the video once tells whether the display can be opened.
  return SdlWindowBackend::Open() ? BackendKind::kSdl : BackendKind::kMemory;
}

std::unique_ptr<WindowSystem> CreateWindowSystem(BackendKind kind) {
  if (kind == BackendKind::kMemory) {
    return std::make_unique<WindowSystem>(std::make_unique<MemoryWindowBackend>());
  }
  auto sdl = SdlWindowBackend::Open();
  if (!sdl) return nullptr;
  return std::make_unique<WindowSystem>(std::move(sdl));
}

std::unique_ptr<WindowSystem> CreateWindowSystem() { return CreateWindowSystem(ChooseBackend()); }

}  // namespace host::window
