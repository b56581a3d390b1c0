#include "lua/lua.h"
#include "lua/compiler/lparser.h"
