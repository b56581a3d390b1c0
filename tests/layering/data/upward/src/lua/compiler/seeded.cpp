#include "lua/core/lobject.h"
#include "lua/lib/lbaselib.h"
