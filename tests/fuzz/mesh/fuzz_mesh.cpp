#include <cstddef>
#include <cstdint>

#include "core/render/content/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMeshData mesh;
  if (!TModel::Parse(reinterpret_cast<const char*>(data), size, "fuzz.mesh", mesh)) return 0;
  // Every accepted index must name a vertex of the mesh.
  for (uint16_t i : mesh.indices) {
    if (i >= mesh.vertices.size()) __builtin_trap();
  }
  return 0;
}
