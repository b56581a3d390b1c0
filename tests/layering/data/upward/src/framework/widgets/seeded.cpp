#include "framework/sound/sound_node.h"
#include "framework/scene/scene_node.h"
#include "framework/zones/zone.h"
