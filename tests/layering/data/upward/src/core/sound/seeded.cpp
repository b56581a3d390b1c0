#include "core/platform/files/tfile.h"
#include "core/windows/twindow.h"
