#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host/display/memory/png_file.h"
#include "host/display/presenter.h"

namespace host::display::memory {

// The presenter of tests and headless runs: every presented frame is copied
// into memory (the last few are kept), readable and savable as PNG. A frame
// there is no memory for is not copied (nor counted): the last one stays.
class MemoryPresenter : public Presenter {
 public:
  explicit MemoryPresenter(size_t framesKept = 4);

  // The largest frame kept whole (pixels); a larger window keeps its part
  // on the screen only.
  static constexpr uint64_t kMaxFramePixels = uint64_t{16} << 20;

  void Show(const Surface& front, const TRect& area, const TRect& whole) override;

  // Frames shown since creation.
  size_t FramesShown() const;
  // The most recent frame (empty picture before the first).
  Picture LastFrame() const;
  // Calls `read` with the most recent frame (an empty picture before the
  // first) without copying it. The presenter is locked meanwhile: `read`
  // calls none of its methods.
  void ReadLastFrame(const std::function<void(const Picture&)>& read) const;
  // A kept frame, 0 the oldest kept one.
  Picture Frame(size_t index) const;
  size_t FramesKept() const;
  // Writes the most recent frame as an RGB PNG, whole or not at all; false
  // without a frame or when the file cannot be written, with the reason in
  // `whyNot` (when given).
  bool SaveLastFrame(const std::string& path, std::string* whyNot = nullptr) const;

 private:
  mutable std::mutex mMutex;
  size_t mKeep;
  size_t mShown = 0;
  std::deque<Picture> mFrames;
  // The pixels of the last frame dropped, for the next frame to fill.
  Picture mSpare;
};

}  // namespace host::display::memory
