#pragma once

#include <cstddef>

namespace test_support {

// The bytes the program holds allocated on the heap now, as its allocator
// counts them (the sanitizer's allocator where one runs, else the C
// library's): a test compares two readings to see that a piece of work
// done many times keeps nothing behind.
std::size_t AllocatedBytes();

}  // namespace test_support
