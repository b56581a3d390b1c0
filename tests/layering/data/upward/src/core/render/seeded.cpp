#include "core/platform/log/log.h"
#include "core/sound/sound_manager.h"
