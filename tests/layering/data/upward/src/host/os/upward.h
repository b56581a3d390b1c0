#pragma once

#include <string>

#include "core/platform/text/tstring.h"
#include "host/os/clock.h"
