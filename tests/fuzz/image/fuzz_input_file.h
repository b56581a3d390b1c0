#pragma once

#include <cstddef>
#include <cstdint>

#include "core/platform/text/string.h"

// The fuzzer's input, readable through the engine's file layer as a memory
// file while the object lives.
class FuzzInputFile {
 public:
  FuzzInputFile(const std::uint8_t* data, std::size_t size);
  ~FuzzInputFile();
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  const TString& Name() const { return mName; }

 private:
  TString mName;
};
