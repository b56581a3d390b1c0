#include "framework/scene/scene_node.h"
#include "game/match_three/board.h"
