/*
 * Names result codes through a switch generated from HOST_AUDIO_RESULTS, so a new entry there
 * needs no change here.
 */
#include "host/audio/audio_result.h"

namespace host::audio {

const char* ResultName(Result result) {
  switch (result) {
#define HOST_AUDIO_RESULT_NAME(name, value) \
  case Result::name:                        \
    return #name;
    HOST_AUDIO_RESULTS(HOST_AUDIO_RESULT_NAME)
#undef HOST_AUDIO_RESULT_NAME
  }
  return "unknown";
}

}  // namespace host::audio
