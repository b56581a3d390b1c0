#include "core/render/renderer/trenderer.h"
#include "framework/scene/manager/scene_manager.h"
