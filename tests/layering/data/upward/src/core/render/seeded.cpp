#include "core/platform/log/log.h"
#include "core/sound/tsound_manager.h"
