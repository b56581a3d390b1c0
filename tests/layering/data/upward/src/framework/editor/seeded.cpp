#include "framework/widgets/button.h"
#include "framework/zones/zone.h"
#include "framework/particles/emitter.h"
