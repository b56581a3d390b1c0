/*
 * Loads the input as a sound pool file from memory, with standard error silenced, and looks up
 * four fixed names; the pools are destroyed before the file is unregistered.
 */
#include <cstddef>
#include <cstdint>

#include "../stderr_quiet.h"
#include "core/platform/files/asset_lookup.h"
#include "framework/sound/sound_pools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterMemoryFileAs("xml/soundpools.xml", data, static_cast<unsigned>(size));
  {
    StderrQuiet quiet;
    VSoundPools pools;
    pools.Load("xml/soundpools.xml");
    // Every pool read back, as the scripts would.
    for (const char* name : {"sound", "pool", "music", "a"}) (void)pools.GetSounds(name);
  }
  RegisterMemoryFileAs("xml/soundpools.xml", nullptr, 0);
  return 0;
}
