/*
 * Asks the X server behind a window for DRI3, then DRI2; either one counts as hardware drawing.
 */
#include "host/display/sdl/hardware_drawing.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace host::display::sdl {

bool DriverDrawsOnTheHardware(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads this version from the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  int opcode = 0, event = 0, error = 0;
  for (const char* extension : {"DRI3", "DRI2"})
    if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) return true;
  return false;
}

}  // namespace host::display::sdl
