#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/text/vec_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TVecFont font(std::vector<uint8_t>(data, data + size));
  // Every glyph is also rasterised into a small texture, as text is.
  std::vector<uint8_t> pixels(32 * 32 * 4);
  const TPixelTarget target{pixels.data(), 32, 32, 32 * 4};
  TLvMiniVecDraw draw(nullptr);
  draw.scaleX = draw.scaleY = 0.1f;
  draw.outlineWidths[0] = 1.0f;
  draw.italic = true;
  draw.SetColor(1, TColorF(1, 1, 1, 1), 1.0f);
  draw.BeginTarget(4.25f, 20.5f, &target);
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
    draw.FillPath(path, 0, 0);
    (void)font.GetAdvance(i);
    (void)font.GetGlyphScale(i);
    (void)font.FindGlyph(static_cast<uint32_t>(i));
  }
  draw.FinishTarget();
  return 0;
}
