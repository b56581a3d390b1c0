#include "core/platform/files/whole_file.h"

#include <cerrno>

#include "core/platform/files/file.h"

WholeFileRead ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes, std::size_t maxBytes) {
  bytes.clear();
  TFile file;
  if (!file.Open(name, kFileReadBinary)) return WholeFileRead::kCannotOpen;
  if (file.GetSize() > 0 && static_cast<std::size_t>(file.GetSize()) > maxBytes)
    return WholeFileRead::kTooLarge;
  uint8_t buffer[4096];
  for (;;) {
    const int count = file.Read(buffer, sizeof buffer);
    if (count <= 0) {
      // Every back end marks the end once a read reaches it: a read that
      // stops without the mark failed, and errno holds the system's reason
      // past the closing of the file.
      if (file.IsEOF()) break;
      const int why = errno;
      file.Close();
      errno = why;
      return WholeFileRead::kCannotRead;
    }
    if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
      bytes.clear();
      return WholeFileRead::kTooLarge;
    }
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  return WholeFileRead::kRead;
}

bool ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes) {
  return ReadWholeFile(name, bytes, std::numeric_limits<std::size_t>::max()) != WholeFileRead::kCannotOpen;
}

long long GameFileSize(const TString& name) {
  TFile file;
  if (!file.Open(name, kFileReadBinary)) return -1;
  return file.GetSize();
}
