#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/render/text/tvec_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TVecFont font(std::vector<uint8_t>(data, data + size));
  // Every glyph's path must lie inside the image and be walkable command by
  // command to its end command.
  for (int i = -1; i <= font.GlyphCount(); ++i) {
    const std::span<const uint8_t> path = font.GetGlyphData(i);
    size_t at = 0;
    while (at < path.size()) {
      const int operands = VectorPathOperandSize(path[at]);
      if (operands < 0) __builtin_trap();
      at += 1 + static_cast<size_t>(operands);
    }
    if (at != path.size()) __builtin_trap();
    (void)font.GetAdvance(i);
    (void)font.GetGlyphScale(i);
    (void)font.FindGlyph(static_cast<uint32_t>(i));
  }
  return 0;
}
