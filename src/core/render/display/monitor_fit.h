#pragma once

#include <cstdint>

#include "host/window/window_system.h"

// Options of FitRectToMonitor and TPlatformData::CenterWindow.
inline constexpr uint32_t kFitCentre = 1;    // centre the rectangle on the area
inline constexpr uint32_t kFitWorkArea = 2;  // the monitor's work area, not all of it

// Moves `rect` (screen coordinates) onto the monitor it lies on most (or
// the nearest): centred with kFitCentre, otherwise only as far as it takes
// to keep it inside. A rectangle larger than the area stays where it is.
host::window::Rect FitRectToMonitor(host::window::WindowSystem& windows,
                                    const host::window::Rect& rect, uint32_t flags);
