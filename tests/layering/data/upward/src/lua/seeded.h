#include "lua/core/lobject.h"
#include "host/os/clock.h"
