#pragma once

// The services every sprite shares: TSpriteContext.
#include "core/render/sprites/sprite_context.h"
