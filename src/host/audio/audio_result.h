#pragma once

#include <cstdint>

namespace host::audio {

// Result codes of the sound device. The numbers are the ones the engine's
// sound code tests and writes to its log, so they keep their historic values
// and names. Declared once here; every other list is generated from it.
#define HOST_AUDIO_RESULTS(X)                      \
  X(DS_OK, 0x00000000u)                            \
  X(DSERR_GENERIC, 0x80004005u)                    \
  X(DSERR_OUTOFMEMORY, 0x8007000Eu)                \
  X(DSERR_INVALIDPARAM, 0x80070057u)               \
  X(DSERR_INVALIDCALL, 0x88780032u)                \
  X(DSERR_BADFORMAT, 0x88780064u)                  \
  X(DSERR_NODRIVER, 0x88780078u)                   \
  X(DSERR_BUFFERLOST, 0x88780096u)                 \
  X(DSERR_UNINITIALIZED, 0x887800AAu)

enum class Result : std::uint32_t {
#define HOST_AUDIO_RESULT_ENUM(name, value) name = value,
  HOST_AUDIO_RESULTS(HOST_AUDIO_RESULT_ENUM)
#undef HOST_AUDIO_RESULT_ENUM
};

// True for DS_OK only.
inline bool Succeeded(Result result) { return result == Result::DS_OK; }

// The code as the unsigned number that log lines print.
inline std::uint32_t Code(Result result) { return static_cast<std::uint32_t>(result); }

// The code's name ("DSERR_BUFFERLOST"); "unknown" for a value outside the list.
const char* ResultName(Result result);

}  // namespace host::audio
