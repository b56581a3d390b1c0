#include "core/platform/script/script.h"
#include "core/app/platform.h"
