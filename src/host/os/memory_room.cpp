#include "host/os/memory_room.h"

#include <sys/mman.h>

namespace host::os {

bool HasMemoryFor(std::size_t bytes) {
  if (bytes == 0) return true;
  // Private and writable: the commit limit counts it, as it counts the heap.
  void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, bytes);
  return true;
}

}  // namespace host::os
