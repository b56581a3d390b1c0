#include "framework/scene/scene_node.h"
#include "framework/particles/emitter.h"
