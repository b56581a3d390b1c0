#pragma once

#include <map>
#include <mutex>

#include "host/audio/audio_result.h"

namespace host::audio {

// The device operations that can be made to fail, declared once.
#define HOST_AUDIO_OPERATIONS(X) \
  X(Open)                        \
  X(SetPrimaryFormat)            \
  X(CreateBuffer)                \
  X(Play)                        \
  X(Stop)                        \
  X(GetCurrentPosition)          \
  X(Lock)                        \
  X(Unlock)                      \
  X(SetVolume)                   \
  X(GetStatus)                   \
  X(Restore)

enum class Operation {
#define HOST_AUDIO_OPERATION_ENUM(name) name,
  HOST_AUDIO_OPERATIONS(HOST_AUDIO_OPERATION_ENUM)
#undef HOST_AUDIO_OPERATION_ENUM
};

// Failures planned by a test: the next call of an operation answers the
// planned code instead of doing its work. Shared by a device and its buffers.
class FaultPlan {
 public:
  // The next call of `operation` fails with `result` (DS_OK cancels).
  void Inject(Operation operation, Result result);
  // The planned failure of `operation`, consumed; DS_OK when none.
  Result Take(Operation operation);

 private:
  std::mutex mMutex;
  std::map<Operation, Result> mPlanned;
};

}  // namespace host::audio
