#include "game/hidden_object/scene.h"
#include "game/match_three/board.h"
