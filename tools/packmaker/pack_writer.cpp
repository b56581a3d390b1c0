/*
 * Collects named entries and serialises them into one pack. Adding an entry records its name, its
 * size and either its bytes or a source path. Layout turns the recorded sizes into absolute
 * offsets and writes the header and directory; Build then appends the data. The offsets are right
 * only while both walk mEntries in the same order and each entry supplies exactly its recorded
 * size.
 */
#include "pack_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/bytes/byte_order.h"
#include "host/os/durable_file.h"

namespace packmaker {
namespace {

// Layout stores a name's length in a single byte, which cannot count further than this.
constexpr std::size_t kMaxNameLength = 255;

void AppendInt32(std::string& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  base::StoreLittleEndian32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Returns false in every case, so a caller can set the message and fail in one statement. A null
// error drops the message.
bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

bool ValidName(const std::string& name) { return !name.empty() && name.size() <= kMaxNameLength; }

}  // namespace

bool PackWriter::AddData(const std::string& name, std::string bytes) {
  if (!ValidName(name)) return false;
  // Taken before the move below, after which bytes no longer has a dependable size.
  const std::uint64_t size = bytes.size();
  mEntries.push_back({name, std::move(bytes), {}, size});
  return true;
}

bool PackWriter::AddFile(const std::string& name, const std::string& sourcePath) {
  std::error_code failure;
  // With the error code a missing file does not throw; the size is meaningless then, and the next
  // line rejects it.
  const std::uint64_t size = std::filesystem::file_size(sourcePath, failure);
  if (!ValidName(name) || failure) return false;
  mEntries.push_back({name, {}, sourcePath, size});
  return true;
}

// Lists the whole folder before adding anything, so an error during the walk leaves the entries
// unchanged. A failure in the later loop keeps the entries added before it.
bool PackWriter::AddFolder(const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code failure;
  if (!fs::is_directory(folder, failure)) {
    return Fail(error, folder + ": " + (failure ? failure.message() : std::string("not a folder")));
  }
  std::vector<fs::path> files;
  // A failed increment ends the loop as reaching the end does, so failure is looked at again
  // afterwards to tell the two apart.
  for (fs::recursive_directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
    const bool regular = it->is_regular_file(failure);
    if (failure) return Fail(error, it->path().string() + ": " + failure.message());
    if (regular) files.push_back(it->path());
  }
  if (failure) return Fail(error, folder + ": " + failure.message());
  // Directory iteration has no fixed order; sorting makes the entry order depend on the paths
  // alone.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, folder).generic_string();
    if (!ValidName(name)) {
      return Fail(error, file.string() + ": its name in the pack is longer than " + std::to_string(kMaxNameLength) + " bytes");
    }
    if (!AddFile(name, file.string())) return Fail(error, file.string() + ": cannot be read");
  }
  return true;
}

bool PackWriter::Layout(std::vector<std::uint32_t>& offsets, std::string& header, std::string* error) const {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
  if (mEntries.size() > kLimit) return Fail(error, "too many entries");
  header = "LVPK";
  AppendInt32(header, static_cast<std::uint32_t>(mEntries.size()));
  std::uint64_t position = header.size();
  // Each directory record takes a length byte, the name and two 4-byte numbers. With a single
  // entry "a.txt" the data start at 8 + 1 + 5 + 8 = 22.
  for (const Entry& entry : mEntries) position += 1 + entry.name.size() + 8;
  offsets.clear();
  for (const Entry& entry : mEntries) {
    // Position and size are each checked first, so their sum cannot wrap around in 64 bits.
    if (position > kLimit || entry.size > kLimit || position + entry.size > kLimit) {
      return Fail(error, "pack larger than 2 GiB");
    }
    offsets.push_back(static_cast<std::uint32_t>(position));
    position += entry.size;
  }
  for (std::size_t i = 0; i < mEntries.size(); ++i) {
    header += static_cast<char>(mEntries[i].name.size());
    header += mEntries[i].name;
    AppendInt32(header, offsets[i]);
    AppendInt32(header, static_cast<std::uint32_t>(mEntries[i].size));
  }
  return true;
}

bool PackWriter::Build(std::string& pack, std::string* error) const {
  std::vector<std::uint32_t> offsets;
  if (!Layout(offsets, pack, error)) return false;
  for (const Entry& entry : mEntries) {
    // An empty path marks an entry from AddData; AddFile cannot record one, since file_size fails
    // on it.
    if (entry.sourcePath.empty()) {
      pack += entry.bytes;
      continue;
    }
    std::ifstream in(entry.sourcePath, std::ios::binary);
    // Reads the size recorded by AddFile, not the present one. A file that has shrunk since then
    // fails here instead of shifting the data behind it.
    std::string bytes(entry.size, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      return Fail(error, "cannot read " + entry.sourcePath);
    }
    pack += bytes;
  }
  return true;
}

bool PackWriter::Write(const std::string& path, std::string* error) const {
  // The pack is made whole first: a pack that cannot be written leaves the
  // one that was there.
  std::string pack;
  if (!Build(pack, error)) return false;
  std::string why;
  if (!host::os::WriteFileWhole(path, pack, &why)) return Fail(error, path + ": " + why);
  return true;
}

}  // namespace packmaker
