/*
 * Seeks and reads within a block of bytes for the back ends that derive from the byte view. A back
 * end sets the block with SetView, after which Read moves the position and fetches its bytes
 * through CopyOut. Running out of block and failing to fetch bytes are kept as separate flags, so
 * a caller can tell a finished file from a broken one.
 */
#include "core/platform/files/view_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/platform/files/file_data.h"

namespace view_reading {

unsigned SeekPosition(unsigned position, unsigned size, int offset, TFileSeekOrigin origin, bool* inside) {
  unsigned target = position;
  // A negative offset relies on unsigned wrap-around: from position 10, -3 wraps to 7, while from
  // position 2 it gives 4294967295, which lies beyond the size and so becomes the size.
  const unsigned delta = static_cast<unsigned>(offset);
  if (origin == kSeekCurrent) {
    target = position + delta;
  } else if (origin == kSeekStart) {
    target = delta;
  } else if (origin == kSeekEnd) {
    target = size + delta;
  }
  if (inside != nullptr) *inside = target <= size;
  return target > size ? size : target;
}

}  // namespace view_reading

void TByteViewFile::SetView(const unsigned char* base, unsigned size, TFileMode mode) {
  mBase = base;
  mSize = size;
  mMode = mode;
  mPosition = 0;
  mEof = false;
  mFailed = false;
}

void TByteViewFile::ClearView() {
  mBase = nullptr;
  mPosition = 0;
  mSize = 0;
  mEof = true;
  mFailed = false;
}

void TByteViewFile::StepBack() {
  Seek(-1, kSeekCurrent);
  // Seek leaves the flag alone when its target falls outside the block; here it is cleared in that
  // case too.
  mEof = false;
}

void TByteViewFile::Seek(int offset, TFileSeekOrigin origin) {
  bool inside = false;
  mPosition = view_reading::SeekPosition(mPosition, mSize, offset, origin, &inside);
  if (inside) mEof = false;
}

unsigned TByteViewFile::CopyOut(unsigned position, unsigned char* destination, unsigned count) {
  std::memcpy(destination, mBase + position, count);
  return count;
}

int TByteViewFile::Read(void* buffer, int count) {
  if (buffer == nullptr || count <= 0 || mPosition > mSize) return 0;
  if (mFailed) {
    errno = EIO;
    return 0;
  }
  const unsigned asked = static_cast<unsigned>(count);
  // Asking for exactly what is left does not count as reaching the end: with 4 bytes left, a
  // request for 4 leaves the flag clear and one for 5 sets it.
  const bool toTheEnd = asked > mSize - mPosition;
  if (mPosition == mSize) {
    if (toTheEnd) mEof = true;
    return 0;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  if (mMode != kFileReadText) {
    const unsigned wanted = std::min(asked, mSize - mPosition);
    const unsigned copied = CopyOut(mPosition, out, wanted);
    mPosition += copied;
    if (copied < wanted) {
      // The end flag stays clear here, which is how ReadWholeFile recognises a failed read.
      mFailed = true;
      errno = EIO;
    } else if (toTheEnd) {
      mEof = true;
    }
    return static_cast<int>(copied);
  }
  // Text: every byte of the block advances the position; CR bytes are
  // dropped. A byte gives at most one, so asking for what is still wanted
  // never takes more of the block than the read needs.
  unsigned delivered = 0;
  unsigned char chunk[4096];
  while (delivered < asked && mPosition < mSize) {
    const unsigned wanted = std::min({unsigned{sizeof chunk}, asked - delivered, mSize - mPosition});
    const unsigned copied = CopyOut(mPosition, chunk, wanted);
    for (unsigned i = 0; i < copied; ++i)
      if (chunk[i] != '\r') out[delivered++] = chunk[i];
    mPosition += copied;
    if (copied < wanted) {
      mFailed = true;
      errno = EIO;
      return static_cast<int>(delivered);
    }
  }
  // Decided from the block bytes left at the start, not from the bytes delivered: with 4 left, one
  // of them a CR, a request for 4 gives 3 and leaves the flag clear until the next read.
  if (toTheEnd) mEof = true;
  return static_cast<int>(delivered);
}
