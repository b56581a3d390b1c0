#include "core/platform/files/file.h"
#include "core/windows/window.h"
