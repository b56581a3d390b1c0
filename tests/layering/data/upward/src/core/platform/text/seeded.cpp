#include "core/platform/log/log.h"
#include "core/render/renderer/renderer.h"
