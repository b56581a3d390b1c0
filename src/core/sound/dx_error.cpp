/*
 * Reduces a sound-device result to a bool, writing one log line when it failed.
 */
#include "core/sound/dx_error.h"

#include "core/platform/log/log.h"

bool CheckDx(host::audio::Result result, const char* file, int line) {
  if (host::audio::Succeeded(result)) {
    return true;
  }
  Log("DX Error: %s (0x%x), File %s, Line %d", "", host::audio::Code(result), file, line);
  return false;
}
