#include "host/window/window_system.h"
#include "host/window/sdl/sdl_window_backend.h"
