#include "core/app/tplatform.h"
#include "game/hidden_object/scene.h"
