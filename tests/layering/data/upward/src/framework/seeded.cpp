#include "core/app/platform.h"
#include "game/game_main.h"
