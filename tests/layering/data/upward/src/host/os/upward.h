#pragma once

#include <string>

#include "core/platform/text/string.h"
#include "host/os/clock.h"
