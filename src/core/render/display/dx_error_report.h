#pragma once

#include <functional>

#include "host/display/result_codes.h"

// Where the display code writes its failed device calls. A failure is logged
// as "DX Error: <empty> (0x<code>), File <source>, Line <line>"; running out
// of video memory is first handed to the out-of-video-memory handling (the
// display then switches to its low-video-memory mode).
class DxErrorReport {
 public:
  using OutOfVideoMemoryHandler = std::function<void()>;

  void SetOutOfVideoMemoryHandler(OutOfVideoMemoryHandler handler) { mOnOutOfVideoMemory = std::move(handler); }

  // Reports `result` of a call in `source` at `line`; nothing for a success.
  // Answers true when the call succeeded.
  bool Check(host::display::Result result, const char* source, int line) const;

 private:
  OutOfVideoMemoryHandler mOnOutOfVideoMemory;
};
