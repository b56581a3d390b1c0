/*
 * Decodes a decimal address and size from a name and hands that block to the inherited byte view,
 * which does the seeking and reading.
 */
#include "core/platform/files/memory_file.h"

#include <cstdint>
#include <cstdlib>

#include "core/platform/files/view_reading.h"

bool TMemoryFile::Open(TString name, TFileMode mode) {
  Close();
  if (mode >= kFileWriteBinary) return false;  // memory files are read-only
  const char* text = name.CStr();
  if (*text != '\0') ++text;  // the leading "&"
  char* end = nullptr;
  const unsigned long long address = std::strtoull(text, &end, 10);
  if (address == 0) return false;
  // With "&4096,100" the first number stops at the comma, leaving size 100.
  if (*end != ',') {
    Close();
    return false;
  }
  SetView(reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address)),
          static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10)), mode);
  return true;
}
