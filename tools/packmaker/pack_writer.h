#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packmaker {

// Writes pack files (".lvp"): "LVPK", the entry count, the directory (name
// length byte, name, offset, size per entry; little-endian 32-bit numbers)
// and then every entry's data, in the order the entries were added.
class PackWriter {
 public:
  // Adds an entry holding the bytes. False when the name is empty or longer
  // than 255 bytes.
  bool AddData(const std::string& name, std::string bytes);
  // Adds an entry whose data is the file's content, read when writing.
  bool AddFile(const std::string& name, const std::string& sourcePath);
  // Adds every file below the folder under its path relative to it ("/"
  // separators), in sorted order. False when the folder cannot be read or a
  // name is too long; the reason then goes to *error when given.
  bool AddFolder(const std::string& folder, std::string* error = nullptr);

  // The pack as bytes (entries from files are read now).
  bool Build(std::string& pack, std::string* error = nullptr) const;
  // Writes the pack file whole or not at all (a pack that cannot be written
  // leaves the file that was there); false with a message on failure.
  bool Write(const std::string& path, std::string* error = nullptr) const;

  std::size_t Count() const { return mEntries.size(); }

 private:
  struct Entry {
    std::string name;
    std::string bytes;
    std::string sourcePath;  // data come from this file when not empty
    std::uint64_t size = 0;
  };
  bool Layout(std::vector<std::uint32_t>& offsets, std::string& header, std::string* error) const;

  std::vector<Entry> mEntries;
};

}  // namespace packmaker
