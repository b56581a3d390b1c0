#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::os {

// A whole file mapped read-only into memory. Closing (or destroying) the
// object unmaps it; the bytes must not be used afterwards.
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
  std::size_t Size() const { return mSize; }

 private:
  const std::uint8_t* mData = nullptr;
  std::size_t mSize = 0;
};

}  // namespace host::os
