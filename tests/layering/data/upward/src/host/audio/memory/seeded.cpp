#include "host/audio/mixer/mixer.h"
#include <vector>
#include <SDL2/SDL.h>
