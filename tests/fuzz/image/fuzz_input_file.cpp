/*
 * The constructor registers the bytes under one fixed name and the destructor registers null
 * there, so two live objects would share that name.
 */
#include "fuzz_input_file.h"

#include <climits>

#include "core/platform/files/asset_lookup.h"

FuzzInputFile::FuzzInputFile(const std::uint8_t* data, std::size_t size) : mName("fuzz/input.bin") {
  static const std::uint8_t kNoBytes = 0;
  // Null is what the destructor passes, so null input gets a real address instead.
  const void* address = data != nullptr ? static_cast<const void*>(data) : &kNoBytes;
  const unsigned length = size > UINT_MAX ? UINT_MAX : static_cast<unsigned>(size);
  RegisterMemoryFileAs(mName, address, length);
}

FuzzInputFile::~FuzzInputFile() { RegisterMemoryFileAs(mName, nullptr, 0); }
