#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "host/display/result_codes.h"

// Where the display code writes its failed device calls. A failure is logged
// as "DX Error: <empty> (0x<code>), File <source>, Line <line>"; running out
// of video memory is first handed to the out-of-video-memory handling (the
// display then switches to its low-video-memory mode). Failures for want of
// memory (E_OUTOFMEMORY) are counted, so that a caller can tell a device
// that failed for want of memory from one that failed otherwise.
class DxErrorReport {
 public:
  using OutOfVideoMemoryHandler = std::function<void()>;

  void SetOutOfVideoMemoryHandler(OutOfVideoMemoryHandler handler) { mOnOutOfVideoMemory = std::move(handler); }

  // Reports `result` of a call in `source` at `line`; nothing for a success.
  // Answers true when the call succeeded.
  bool Check(host::display::Result result, const char* source, int line) const;

  // How many failures for want of memory were reported (from any thread).
  uint64_t OutOfMemoryCount() const { return mOutOfMemory.load(); }

 private:
  OutOfVideoMemoryHandler mOnOutOfVideoMemory;
  mutable std::atomic<uint64_t> mOutOfMemory{0};
};
