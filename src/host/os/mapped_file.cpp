/*
 * Maps a whole regular file read-only and keeps its descriptor when the process has enough of
 * them, so that later reads can go to the file itself. Open records the view, size and
 * modification time that Look and ReadAt work from, and Close gives back view and descriptor. A
 * null view means closed; a move hands over both resources, so one object alone releases them.
 */
#include "host/os/mapped_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/path/path_components.h"
#include "host/os/path_case.h"
#include "host/os/unique_fd.h"

namespace host::os {

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)),
      mSize(std::exchange(other.mSize, 0)),
      mModifiedSeconds(other.mModifiedSeconds),
      mModifiedNanoseconds(other.mModifiedNanoseconds),
      mFile(std::move(other.mFile)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The old view is unmapped first, since overwriting its pointer would leak it.
    Close();
    mData = std::exchange(other.mData, nullptr);
    mSize = std::exchange(other.mSize, 0);
    mModifiedSeconds = other.mModifiedSeconds;
    mModifiedNanoseconds = other.mModifiedNanoseconds;
    mFile = std::move(other.mFile);
  }
  return *this;
}

bool MappedFile::Open(const std::string& path) {
  Close();
  if (path.empty()) return false;
  std::string located = base::NormaliseSeparators(path);
  UniqueFd file(open(located.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    // The folder search runs only after the plain open has failed.
    located = ResolvePathCase(path);
    file.Reset(open(located.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return false;
  }
  struct stat info {};
  void* view = MAP_FAILED;
  // The size is checked because mmap refuses a length of zero.
  if (fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    view = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, file.Get(), 0);
  }
  if (view == MAP_FAILED) return false;
  mData = static_cast<const std::uint8_t*>(view);
  mSize = static_cast<std::size_t>(info.st_size);
  mModifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  mModifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  // Kept for ReadAt while the process has descriptors to spare: a game of
  // many packs, or one run with few descriptors, would otherwise hold them
  // all and leave none for its other files.
  if (HasDescriptorsToSpare(file.Get())) mFile = std::move(file);
  return true;
}

bool MappedFile::HasDescriptorsToSpare(int descriptor) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  // New descriptors take the lowest free number, so the number shows how full the table is: with a
  // limit of 1024, 511 is kept and 512 is not.
  return static_cast<rlim_t>(descriptor) < limit.rlim_cur / 2;
}

void MappedFile::Close() {
  // The mapping does not depend on the descriptor, so either can be released first.
  if (mData != nullptr) munmap(const_cast<std::uint8_t*>(mData), mSize);
  mData = nullptr;
  mSize = 0;
  mFile.Reset();
}

MappedFile::Now MappedFile::Look() const {
  Now now;
  struct stat info {};
  if (!mFile || fstat(mFile.Get(), &info) != 0) return now;
  now.known = true;
  now.size = static_cast<std::size_t>(info.st_size);
  // A time that moved backwards counts too, as when an older copy is restored.
  now.writtenOver = static_cast<std::int64_t>(info.st_mtim.tv_sec) != mModifiedSeconds ||
                    static_cast<std::int64_t>(info.st_mtim.tv_nsec) != mModifiedNanoseconds;
  return now;
}

std::size_t MappedFile::ReadAt(std::size_t offset, void* destination, std::size_t count) const {
  auto* out = static_cast<unsigned char*>(destination);
  if (!mFile) {
    // No descriptor kept: the mapping's bytes, as the file was mapped.
    if (mData == nullptr || offset >= mSize) return 0;
    // The check above keeps this subtraction from wrapping: size 100, offset 90 and count 20 copy
    // 10 bytes.
    const std::size_t copied = std::min(count, mSize - offset);
    std::memcpy(out, mData + offset, copied);
    return copied;
  }
  std::size_t copied = 0;
  // pread may give less than asked, so it is repeated until the count is met, the file ends or an
  // error comes; bytes already copied still count.
  while (mFile && copied < count) {
    const ssize_t got = pread(mFile.Get(), out + copied, count - copied,
                              static_cast<off_t>(offset + copied));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    copied += static_cast<std::size_t>(got);
  }
  return copied;
}

}  // namespace host::os
