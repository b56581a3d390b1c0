// Seeded: the events may use the binding and the room's top, never the services.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/framework_platform.h"
#include "framework/core/services/hadex.h"
