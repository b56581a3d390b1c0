#include "core/render/renderer/renderer.h"
#include "framework/scene/manager/scene_manager.h"
