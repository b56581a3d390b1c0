#include "framework/sound/sound_node.h"
#include "framework/editor/editor.h"
