#pragma once

#include <cstddef>

namespace host::os {

// Whether `bytes` of memory can be had now: a mapping of that size is asked
// of the system and given back at once, none of it touched, so that the
// process's address-space limit and the system's commit limit both answer.
// For the calls into a library that does not survive an allocation that
// fails: they are made only while there is room for what they allocate.
bool HasMemoryFor(std::size_t bytes);

}  // namespace host::os
