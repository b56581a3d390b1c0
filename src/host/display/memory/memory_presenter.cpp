#include "host/display/memory/memory_presenter.h"

#include "host/display/pixel_format.h"
#include "host/display/surface.h"
#include "host/os/memory_room.h"

namespace host::display::memory {

MemoryPresenter::MemoryPresenter(size_t framesKept) : mKeep(framesKept == 0 ? 1 : framesKept) {}

void MemoryPresenter::Show(const Surface& front, const TRect& area, const TRect& wanted) {
  // A window far larger than the screen (a script may ask for one) keeps
  // only its part on the screen: the kept frames stay within memory. Its
  // sides are measured in 64 bits: edges far apart on the 32-bit desktop
  // are further apart than 32 bits can count.
  const uint64_t wantedWidth = static_cast<uint64_t>(int64_t{wanted.right} - wanted.left);
  const uint64_t wantedHeight = static_cast<uint64_t>(int64_t{wanted.bottom} - wanted.top);
  const bool tooLarge = wantedWidth * wantedHeight > kMaxFramePixels;
  const TRect whole = tooLarge ? area : wanted;
  // The pixels of the frame that went out of the kept ones are reused: a
  // frame's worth of fresh memory each frame is what the running game paid
  // most for on this backend.
  Picture frame;
  {
    std::lock_guard lock(mMutex);
    frame = std::move(mSpare);
    mSpare = Picture{};
  }
  frame.width = static_cast<uint32_t>(whole.Width());
  frame.height = static_cast<uint32_t>(whole.Height());
  const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
  // Without memory for a frame's copy none is kept: the last one stays.
  if (frame.pixels.capacity() < pixels && !host::os::HasMemoryFor(pixels * sizeof(uint32_t))) {
    std::lock_guard lock(mMutex);
    mSpare = std::move(frame);
    return;
  }
  if (whole == area) {
    // Every pixel is copied below: a reused frame keeps its memory as it is.
    frame.pixels.resize(pixels);
  } else {
    // Black where the window reaches past the front buffer.
    frame.pixels.assign(pixels, 0u);
  }
  const uint32_t bytes = BytesPerPixel(front.Format());
  const size_t left = static_cast<size_t>(area.left - whole.left);
  for (int32_t y = 0; y < area.Height(); ++y) {
    const size_t row = static_cast<size_t>(area.top - whole.top + y);
    RowToArgb(front.Format(), front.Row(area.top + y) + static_cast<size_t>(area.left) * bytes,
              frame.pixels.data() + row * frame.width + left, area.Width());
  }
  std::lock_guard lock(mMutex);
  ++mShown;
  mFrames.push_back(std::move(frame));
  while (mFrames.size() > mKeep) {
    mSpare = std::move(mFrames.front());
    mFrames.pop_front();
  }
}

size_t MemoryPresenter::FramesShown() const {
  std::lock_guard lock(mMutex);
  return mShown;
}

Picture MemoryPresenter::LastFrame() const {
  std::lock_guard lock(mMutex);
  return mFrames.empty() ? Picture{} : mFrames.back();
}

void MemoryPresenter::ReadLastFrame(const std::function<void(const Picture&)>& read) const {
  std::lock_guard lock(mMutex);
  static const Picture kNone;
  read(mFrames.empty() ? kNone : mFrames.back());
}

Picture MemoryPresenter::Frame(size_t index) const {
  std::lock_guard lock(mMutex);
  return index < mFrames.size() ? mFrames[index] : Picture{};
}

size_t MemoryPresenter::FramesKept() const {
  std::lock_guard lock(mMutex);
  return mFrames.size();
}

bool MemoryPresenter::SaveLastFrame(const std::string& path, std::string* whyNot) const {
  const Picture frame = LastFrame();
  if (frame.width == 0) {
    if (whyNot != nullptr) *whyNot = "no frame was presented";
    return false;
  }
  return WritePng(path, frame, false, whyNot);
}

}  // namespace host::display::memory
