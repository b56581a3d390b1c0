#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/window/window_system.h"

namespace host::window {

enum class BackendKind { kMemory, kSdl };

// The environment variable that forces a backend: "sdl" or "memory".
inline constexpr const char* kBackendVariable = "ENGINE_WINDOW_BACKEND";
// The names of the backends, as a player reads them in a message.
inline constexpr const char* kBackendNames = "sdl or memory";

// The backend named by "sdl" or "memory"; nothing for anything else (null
// included).
std::optional<BackendKind> BackendNamed(const char* name);

// The backend to run: the one the variable forces (a value that names none
// is passed over), otherwise SDL2 where a
// display is named (DISPLAY or WAYLAND_DISPLAY) and the memory backend where
// not. A named display is never traded for the memory backend: a game that
// cannot open its window there must say so rather than run unseen.
BackendKind ChooseBackend();

// A window system on the backend; null when SDL2's video cannot start, with
// the reason (naming the display and carrying SDL's own text) in `error`.
std::unique_ptr<WindowSystem> CreateWindowSystem(BackendKind kind, std::string* error = nullptr);

// A window system on ChooseBackend's backend; null, with the reason in
// `error`, when that is SDL2 and it cannot start.
std::unique_ptr<WindowSystem> CreateWindowSystem(std::string* error = nullptr);

}  // namespace host::window
