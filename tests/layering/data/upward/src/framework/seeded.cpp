#include "core/app/tplatform.h"
#include "game/game_main.h"
