#pragma once

#include <memory>

#include "host/window/window_system.h"

namespace host::window {

enum class BackendKind { kMemory, kSdl };

// The environment variable that forces a backend: "sdl" or "memory".
inline constexpr const char* kBackendVariable = "ENGINE_WINDOW_BACKEND";

// The backend to run: the one the variable forces, otherwise SDL2 where a
// display is named (DISPLAY or WAYLAND_DISPLAY) and SDL's video starts, and
// the memory backend where not.
BackendKind ChooseBackend();

// A window system on the backend; null when the SDL2 backend cannot start.
std::unique_ptr<WindowSystem> CreateWindowSystem(BackendKind kind);

// A window system on ChooseBackend's backend; null only when the variable
// forces SDL2 and it cannot start.
std::unique_ptr<WindowSystem> CreateWindowSystem();

}  // namespace host::window
