#include "core/platform/files/whole_file.h"

#include "core/platform/files/file.h"

bool ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes) {
  TFile file;
  if (!file.Open(name, kFileReadBinary)) return false;
  bytes.clear();
  uint8_t buffer[4096];
  for (;;) {
    const int count = file.Read(buffer, sizeof buffer);
    if (count <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  return true;
}
