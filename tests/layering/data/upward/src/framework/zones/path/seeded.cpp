// Seeded: the path search stands on the base layer alone.
#include "framework/core/seeded.h"
