#include "core/particles/asset_map/tasset_map.h"
#include "core/windows/twindow.h"
