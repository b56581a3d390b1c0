#pragma once

#include "host/audio/audio_result.h"

// Logs a failed sound-device call as
// "DX Error: <empty> (0x<code>), File <file>, Line <line>"; nothing for DS_OK.
// Returns true when the call succeeded, so callers can write
// `if (!CheckDx(buffer->Play(...), kFile, __LINE__)) ...`.
bool CheckDx(host::audio::Result result, const char* file, int line);
