#pragma once

struct SDL_Window;

namespace host::display::sdl {

// Whether the graphics driver behind SDL's accelerated renderer for the
// window would draw on the graphics hardware. On an X server that offers
// no direct rendering (a virtual server, a remote display) the system's
// driver draws on the processors, as SDL's software renderer does, only
// through threads of its own; one of them that the system refuses (a thread
// or memory limit) leaves the driver waiting for it for good, inside the
// renderer's making. Other window systems are taken to have the hardware.
bool DriverDrawsOnTheHardware(SDL_Window* window);

}  // namespace host::display::sdl
