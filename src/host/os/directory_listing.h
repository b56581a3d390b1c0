#pragma once

#include <string>

namespace host::os {

// Lists the entries of one folder in the order the file system gives them,
// without "." and "..". A link counts as what it points to.
class DirectoryListing {
 public:
  DirectoryListing() = default;
  explicit DirectoryListing(const std::string& folder) { Open(folder); }
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // Starts listing the folder; false (and closed) when it cannot be read,
  // with errno saying why.
  bool Open(const std::string& folder);
  void Close();
  bool IsOpen() const { return mHandle != nullptr; }

  // The next entry; false when the listing is exhausted (it then closes).
  // `isLink` (when given) receives whether the entry itself is a symbolic
  // link (`isFolder` tells what it leads to).
  bool Next(std::string& name, bool& isFolder, bool* isLink = nullptr);

 private:
  void* mHandle = nullptr;  // the C library's DIR
};

}  // namespace host::os
