/*
 * Keeps both counters file-local, so other code can only read them.
 */
#include "core/platform/log/memory_use.h"

namespace {
uint32_t gMemoryUsed = 0;
uint32_t gPeakMemoryUsed = 0;
}  // namespace

uint32_t GetMemoryUsed() { return gMemoryUsed; }
uint32_t GetPeakMemoryUsed() { return gPeakMemoryUsed; }
