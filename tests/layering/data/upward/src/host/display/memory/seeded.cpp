#include "host/display/surface.h"
#include <X11/Xlib.h>
