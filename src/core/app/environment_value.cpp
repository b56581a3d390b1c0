/*
 * Fits the four texts into one early log line; `takes` and `instead` continue its sentence.
 */
#include "core/app/environment_value.h"

#include "core/platform/log/log.h"

void SayEnvironmentValueNotUnderstood(const char* variable, const char* value, const char* takes,
                                      const char* instead) {
  LogErrorEarly("%s=\"%s\" is not understood (it takes %s): %s", variable, value, takes, instead);
}
