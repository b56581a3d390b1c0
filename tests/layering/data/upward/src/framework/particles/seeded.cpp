#include "framework/sound/sound_node.h"
#include "framework/widgets/button.h"
