#pragma once

#include <string>

namespace test_support {

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes. The process ends when no folder can
// be made, since no test could run without one.
class TempFolder {
 public:
  // Makes the folder; `label` starts its name, to tell test leftovers apart.
  explicit TempFolder(const std::string& label = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's absolute path, without a trailing "/".
  const std::string& Path() const { return mPath; }
  // The path of `relative` inside the folder.
  std::string operator/(const std::string& relative) const { return mPath + "/" + relative; }

  // Writes `bytes` to `relative` inside the folder, making its folders.
  void Write(const std::string& relative, const std::string& bytes) const;
  // The bytes of `relative` inside the folder; empty when it cannot be read.
  std::string Read(const std::string& relative) const;
  // Whether `relative` exists inside the folder.
  bool Exists(const std::string& relative) const;

 private:
  std::string mPath;
};

// The bytes of a file anywhere; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// How often `needle` occurs in `text` (overlapping occurrences counted).
int CountOccurrences(const std::string& text, const std::string& needle);

}  // namespace test_support
