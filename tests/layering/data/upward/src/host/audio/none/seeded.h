#include "host/audio/sound_device.h"
#include "host/audio/sdl/sdl_sound_device.h"
