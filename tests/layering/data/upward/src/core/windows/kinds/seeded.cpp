// Seeded: the concrete windows draw through the renderer but never reach start-up.
#include "core/render/seeded.h"
#include "core/app/seeded.h"
