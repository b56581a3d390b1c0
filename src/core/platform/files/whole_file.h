#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/platform/text/string.h"

// How reading a whole file ended.
enum class WholeFileRead {
  kRead,        // `bytes` holds the file
  kCannotOpen,  // the file cannot be opened
  kCannotRead,  // it opened, but a read failed before its end (`bytes` holds what came before)
  kTooLarge,    // it holds more than the reader takes (left unread where its size tells)
};

// Reads the whole of a game file (disk, memory block or pack entry) into
// `bytes`. A file of more than `maxBytes` bytes is refused (kTooLarge) before
// it is read where its size says so, and as soon as the reading passes the
// limit otherwise. A read that fails before the end (a pack cut while the
// game runs, a failing drive) is kCannotRead, never a shorter file. When the
// file cannot be opened or read, errno says why (the system's reason, or for a name that does not
// resolve WhyNotFound's), so that a caller can tell a file refused for its own sake (a permission)
// from a machine short of something for the moment (descriptors, memory).
WholeFileRead ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes, std::size_t maxBytes);

// The same without a limit; false when the file cannot be opened (a read
// that fails keeps what came before it).
bool ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes);

// The size of a game file as its back end tells it, or -1 when it cannot be
// opened: for readers that refuse a file too large before reading it.
long long GameFileSize(const TString& name);
