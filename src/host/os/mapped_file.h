#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/os/unique_fd.h"

namespace host::os {

// A whole file mapped read-only into memory. Closing (or destroying) the
// object unmaps it; the bytes must not be used afterwards.
//
// The mapping shows the file as it is: a file cut short (or on a drive
// taken away) after it was mapped faults the process where its missing
// bytes are touched. Data() is for a look at once after Open; a reader
// that goes on reading while the file may change reads through ReadAt.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the existing regular file; false (and closed) when it cannot be
  // opened or mapped. An empty file cannot be mapped.
  bool Open(const std::string& path);
  void Close();

  bool IsOpen() const { return mData != nullptr; }
  const std::uint8_t* Data() const { return mData; }
  // The size the file had when it was mapped.
  std::size_t Size() const { return mSize; }
  // Copies up to `count` bytes from `offset` of the file as it is now (read
  // from the file, not the mapping): fewer where the file has been cut
  // short since, none where it can no longer be read, never a fault.
  // Answers the bytes copied. A file mapped when the process had used half
  // of the descriptors it may hold keeps none: its bytes then come from the
  // mapping, as the file was when mapped (and fault where it was cut since).
  std::size_t ReadAt(std::size_t offset, void* destination, std::size_t count) const;
  // Whether the file keeps a descriptor for ReadAt.
  bool KeepsDescriptor() const { return mFile.IsValid(); }

  // What the file is now against what it was when mapped: its size, and
  // whether it was written since (its modification time moved). Unknown
  // (`known` false) for a file that keeps no descriptor.
  struct Now {
    bool known = false;
    std::size_t size = 0;
    bool writtenOver = false;
  };
  Now Look() const;

 private:
  // Whether a descriptor numbered `descriptor` lies in the lower half of
  // those the process may hold.
  static bool HasDescriptorsToSpare(int descriptor);

  const std::uint8_t* mData = nullptr;
  std::size_t mSize = 0;
  // The modification time when mapped.
  std::int64_t mModifiedSeconds = 0;
  std::int64_t mModifiedNanoseconds = 0;
  UniqueFd mFile;
};

}  // namespace host::os
