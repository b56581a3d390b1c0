#include "core/platform/files/view_reading.h"

#include <cstring>

#include "core/platform/files/file_data.h"

namespace view_reading {

unsigned SeekPosition(unsigned position, unsigned size, int offset, TFileSeekOrigin origin, bool* inside) {
  unsigned target = position;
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

int Read(const unsigned char* base, unsigned size, unsigned& position, TFileMode mode, void* buffer, int count,
         bool& cutShort) {
  cutShort = false;
  if (base == nullptr || buffer == nullptr || count <= 0 || position > size) return 0;
  unsigned wanted = static_cast<unsigned>(count);
  if (wanted > size - position) {
    wanted = size - position;
    cutShort = true;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  if (mode != kFileReadText) {
    std::memcpy(out, base + position, wanted);
    position += wanted;
    return static_cast<int>(wanted);
  }
  // Text: every source byte advances the position; CR bytes are dropped.
  unsigned delivered = 0;
  while (delivered < static_cast<unsigned>(count) && position < size) {
    const unsigned char byte = base[position++];
    if (byte != '\r') out[delivered++] = byte;
  }
  return static_cast<int>(delivered);
}

}  // namespace view_reading

void TByteViewFile::SetView(const unsigned char* base, unsigned size, TFileMode mode) {
  mBase = base;
  mSize = size;
  mMode = mode;
  mPosition = 0;
  mEof = false;
}

void TByteViewFile::ClearView() {
  mBase = nullptr;
  mPosition = 0;
  mSize = 0;
  mEof = true;
}

void TByteViewFile::StepBack() {
  Seek(-1, kSeekCurrent);
  mEof = false;
}

void TByteViewFile::Seek(int offset, TFileSeekOrigin origin) {
  bool inside = false;
  mPosition = view_reading::SeekPosition(mPosition, mSize, offset, origin, &inside);
  if (inside) mEof = false;
}

int TByteViewFile::Read(void* buffer, int count) {
  bool cutShort = false;
  const int delivered = view_reading::Read(mBase, mSize, mPosition, mMode, buffer, count, cutShort);
  if (cutShort) mEof = true;
  return delivered;
}
