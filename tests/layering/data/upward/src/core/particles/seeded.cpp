#include "core/render/renderer/renderer.h"
#include "core/sound/sound_manager.h"
#include "core/app/platform_impl.h"
