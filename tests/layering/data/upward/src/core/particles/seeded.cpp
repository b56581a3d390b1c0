#include "core/render/renderer/trenderer.h"
#include "core/sound/tsound_manager.h"
#include "core/app/tplatform_impl.h"
