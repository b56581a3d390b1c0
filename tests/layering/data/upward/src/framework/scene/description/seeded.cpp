// Seeded: a description knows no node.
#include "framework/scene/nodes/scene_node.h"
