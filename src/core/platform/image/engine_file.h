#pragma once

#include <memory>

#include "core/platform/files/file.h"

// An engine file handle from FileOpen that FileClose closes when it goes.
struct EngineFileCloser {
  void operator()(TFile* file) const { FileClose(file); }
};
using FileHandle = std::unique_ptr<TFile, EngineFileCloser>;
