// Seeded: the node base reaches the declarations through an interface, not the controller.
#include "framework/scene/description/scene_description.h"
#include "framework/scene/controller/scene_controller.h"
