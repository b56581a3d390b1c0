#include "core/app/platform.h"
#include "game/hidden_object/scene.h"
