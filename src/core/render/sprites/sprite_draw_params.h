#pragma once

#include "core/render/renderer/tdraw_params.h"

// Sprites draw with the renderer's 2-D draw record; the older name stays
// for the code that already spells it so.
using TSpriteDrawParams = TDrawParams;
