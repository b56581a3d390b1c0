// Seeded: drawing sees the draw state, not the sprites that draw with it.
#include "framework/scene/nodes/draw_state.h"
#include "framework/scene/sprites/sprite.h"
