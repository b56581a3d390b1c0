#include "framework/core/hadex.h"
#include "framework/widgets/button.h"
