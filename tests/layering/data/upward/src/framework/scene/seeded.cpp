#include "framework/core/services/hadex.h"
#include "framework/widgets/button.h"
