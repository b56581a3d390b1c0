#include "core/particles/asset_map/asset_map.h"
#include "core/windows/window.h"
