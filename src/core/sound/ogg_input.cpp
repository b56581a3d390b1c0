/*
 * Supplies the Vorbis decoder's read, seek, close and tell callbacks for three inputs: an open
 * engine file, bytes in memory, and a cut file continued by a rebuilt page. The decoder hands the
 * input back as an untyped pointer, so each callback set must be paired with the struct its
 * functions cast to. The file input leaves its position to the engine file; the other two keep
 * their own, which reads and seeks move. The mended input reads its first part through another
 * input's callbacks.
 */
#include "core/sound/ogg_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

size_t FileRead(void* destination, size_t size, size_t count, void* source) {
  auto* input = static_cast<OggFileInput*>(source);
  if (size == 0 || count == 0) {
    return 0;
  }
  // The engine's Read takes an int, so a larger request is cut to the largest int rather than
  // turning negative in the cast.
  const size_t wanted = std::min<size_t>(size * count, 0x7FFFFFFF);
  const int got = input->file->Read(destination, static_cast<int>(wanted));
  if (got <= 0) {
    return 0;
  }
  // Whole items only: a partial item is given back to the file.
  const size_t items = static_cast<size_t>(got) / size;
  // With items of 4 bytes and 10 bytes read, 2 items are reported and the file steps back 2 bytes,
  // so the next read starts on the third item.
  const size_t rest = static_cast<size_t>(got) - items * size;
  if (rest != 0) {
    input->file->Seek(-static_cast<int>(rest), kSeekCurrent);
  }
  return items;
}

int FileSeek(void* source, ogg_int64_t offset, int whence) {
  auto* input = static_cast<OggFileInput*>(source);
  TFileSeekOrigin origin = kSeekStart;
  if (whence == SEEK_CUR) {
    origin = kSeekCurrent;
  } else if (whence == SEEK_END) {
    origin = kSeekEnd;
  }
  input->file->Seek(static_cast<int>(offset), origin);
  return 0;
}

int NoClose(void*) { return 0; }

long FileTell(void* source) { return static_cast<OggFileInput*>(source)->file->Tell(); }

size_t MemoryRead(void* destination, size_t size, size_t count, void* source) {
  auto* input = static_cast<OggMemoryInput*>(source);
  const int64_t left = static_cast<int64_t>(input->bytes.size()) - input->position;
  const size_t n = std::min<size_t>(size * count, static_cast<size_t>(std::max<int64_t>(0, left)));
  if (n > 0) {
    std::memcpy(destination, input->bytes.data() + input->position, n);
    input->position += static_cast<int64_t>(n);
  }
  return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* input = static_cast<OggMemoryInput*>(source);
  const int64_t size = static_cast<int64_t>(input->bytes.size());
  int64_t position;
  switch (whence) {
    case SEEK_SET:
      position = offset;
      break;
    case SEEK_CUR:
      position = input->position + offset;
      break;
    case SEEK_END:
      position = size + offset;
      break;
    default:
      return -1;
  }
  // Clamping keeps the position inside the bytes, which MemoryRead relies on for its pointer
  // arithmetic. In 100 bytes, a seek to 5 past the end lands on 100 and still reports success.
  input->position = std::clamp<int64_t>(position, 0, size);
  return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<OggMemoryInput*>(source)->position); }

// One read may span both parts. With wholeBytes 1000, a tail of 50 and position 990, a request for
// 30 bytes takes 10 from the inner input and 20 from the tail, leaving the position at 1020.
size_t MendedRead(void* destination, size_t size, size_t count, void* source) {
  auto* input = static_cast<OggMendedInput*>(source);
  if (size == 0 || count == 0) return 0;
  const int64_t total = static_cast<int64_t>(input->wholeBytes + input->tail.size());
  size_t wanted = std::min<size_t>(size * count, static_cast<size_t>(std::max<int64_t>(0, total - input->position)));
  auto* out = static_cast<uint8_t*>(destination);
  size_t delivered = 0;
  // The whole pages, from the file where the decoder is (its own seeks
  // come here, not to the file).
  const int64_t whole = static_cast<int64_t>(input->wholeBytes);
  if (input->position < whole) {
    const size_t part = std::min<size_t>(wanted, static_cast<size_t>(whole - input->position));
    input->innerCallbacks.seek_func(input->inner, input->position, SEEK_SET);
    // The inner read may deliver less than asked, so it is repeated until the part is full or it
    // gives nothing.
    while (delivered < part) {
      const size_t got =
          input->innerCallbacks.read_func(out + delivered, 1, part - delivered, input->inner);
      if (got == 0) break;
      delivered += got;
    }
    input->position += static_cast<int64_t>(delivered);
    // When the inner input falls short, the read ends here: the rebuilt page must not be joined on
    // where whole pages are missing.
    if (delivered < part) return delivered / size;
  }
  // Then the rebuilt page.
  if (delivered < wanted && input->position >= whole) {
    // The position is at most wholeBytes plus the tail's size, so this offset stays within the
    // tail.
    const size_t offset = static_cast<size_t>(input->position - whole);
    const size_t part = std::min(wanted - delivered, input->tail.size() - offset);
    std::memcpy(out + delivered, input->tail.data() + offset, part);
    delivered += part;
    input->position += static_cast<int64_t>(part);
  }
  return delivered / size;
}

int MendedSeek(void* source, ogg_int64_t offset, int whence) {
  auto* input = static_cast<OggMendedInput*>(source);
  const int64_t size = static_cast<int64_t>(input->wholeBytes + input->tail.size());
  int64_t position;
  switch (whence) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = input->position + offset; break;
    case SEEK_END: position = size + offset; break;
    default: return -1;
  }
  input->position = std::clamp<int64_t>(position, 0, size);
  return 0;
}

long MendedTell(void* source) { return static_cast<long>(static_cast<OggMendedInput*>(source)->position); }

}  // namespace

// The initializers go by place: ov_callbacks lists read, seek, close, tell.
ov_callbacks OggFileCallbacks() { return ov_callbacks{FileRead, FileSeek, NoClose, FileTell}; }

ov_callbacks OggMemoryCallbacks() { return ov_callbacks{MemoryRead, MemorySeek, NoClose, MemoryTell}; }

ov_callbacks OggMendedCallbacks() { return ov_callbacks{MendedRead, MendedSeek, NoClose, MendedTell}; }
