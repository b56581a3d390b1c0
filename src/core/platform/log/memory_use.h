#pragma once

#include <cstdint>

// The memory counters shown by the renderer's debug overlay: the memory in
// use and its peak. No allocator in the engine advances them, so both read 0.
uint32_t GetMemoryUsed();
uint32_t GetPeakMemoryUsed();
