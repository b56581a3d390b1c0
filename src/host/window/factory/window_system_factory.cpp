/*
 * Picks a window backend and wraps it in a WindowSystem. The choice comes from the environment
 * alone: a forced backend first, then whether a display is named. The memory backend is simply
 * constructed, while SDL has to open first, and its failure becomes a null result with a message.
 */
#include "host/window/factory/window_system_factory.h"

#include <cstdlib>
#include <string_view>

#include "host/window/memory/memory_window_backend.h"
#include "host/window/sdl/sdl_window_backend.h"

namespace host::window {
namespace {

// A variable set to an empty string counts as unset, so DISPLAY="" names no display.
const char* Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The displays the environment names, for the player: ":0", "wayland-0".
std::string NamedDisplays() {
  // With both variables set the result reads ":0" or "wayland-0", each value in its own quotes.
  std::string names;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = Named(variable)) {
      if (!names.empty()) names += " or ";
      names += '"' + std::string(value) + '"';
    }
  }
  return names.empty() ? std::string("(none named)") : names;
}

}  // namespace

std::optional<BackendKind> BackendNamed(const char* name) {
  if (name == nullptr) return std::nullopt;
  if (std::string_view(name) == "sdl") return BackendKind::kSdl;
  if (std::string_view(name) == "memory") return BackendKind::kMemory;
  return std::nullopt;
}

BackendKind ChooseBackend() {
  // An unset, empty or unknown value gives nullopt here and falls through to the display check.
  if (const auto forced = BackendNamed(std::getenv(kBackendVariable))) return *forced;
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return BackendKind::kMemory;
  return BackendKind::kSdl;
}

std::unique_ptr<WindowSystem> CreateWindowSystem(BackendKind kind, std::string* error) {
  if (kind == BackendKind::kMemory) {
    return std::make_unique<WindowSystem>(std::make_unique<MemoryWindowBackend>());
  }
  std::string reason;
  auto sdl = SdlWindowBackend::Open(&reason);
  if (!sdl) {
    // The text is built only when the caller asked for it; the null result alone tells of the
    // failure.
    if (error) *error = "The game window cannot be opened on the display " + NamedDisplays() +
                        ": " + reason;
    return nullptr;
  }
  return std::make_unique<WindowSystem>(std::move(sdl));
}

std::unique_ptr<WindowSystem> CreateWindowSystem(std::string* error) {
  return CreateWindowSystem(ChooseBackend(), error);
}

}  // namespace host::window
