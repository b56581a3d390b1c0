#include "core/platform/script/tscript.h"
#include "core/app/tplatform.h"
