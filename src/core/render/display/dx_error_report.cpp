/*
 * Turns a device call's result into a plain yes or no, passing a failure through the memory count,
 * the video-memory handler and the log, in that order.
 */
#include "core/render/display/dx_error_report.h"

#include "core/platform/log/log.h"

bool DxErrorReport::Check(host::display::Result result, const char* source, int line) const {
  using host::display::Result;
  if (result == Result::DD_OK) {
    return true;
  }
  if (result == Result::E_OUTOFMEMORY) mOutOfMemory.fetch_add(1);
  if (result == Result::DDERR_OUTOFVIDEOMEMORY && mOnOutOfVideoMemory) {
    mOnOutOfVideoMemory();
  }
  Log("DX Error: %s (0x%x), File %s, Line %d", "", host::display::Code(result), source, line);
  return false;
}
