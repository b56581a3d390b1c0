#include "base/math/vec2.h"
#include "../../lua/lua.h"
