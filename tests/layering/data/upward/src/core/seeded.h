#include "lua/lua.h"
#include "host/os/clock.h"
#include "framework/core/services/hadex.h"
