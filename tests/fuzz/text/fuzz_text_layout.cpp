#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/text_layout.h"

// Input: a byte of box width, a byte of flags and font size, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static TFontCache fonts(DefaultFontImage());
  const int32_t width = data[0];
  const uint32_t flags = data[1] & 0x0F;
  const int32_t fontSize = 4 + (data[1] >> 4) * 3;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  TTextLayout::Options options;
  options.legacyLineWrap = (data[0] & 1) != 0;
  auto layout = TTextLayout::Create(fonts, options, text.c_str(), width, 64, flags, nullptr,
                                    fontSize, TColorF(1, 1, 1, 1));
  // Every line holds at least one byte of the text.
  if (static_cast<size_t>(layout->GetLineCount()) > text.size()) __builtin_trap();
  (void)layout->GetTextBounds(1.5f);
  (void)layout->GetLinkAt(width / 2, 10, 2);

  std::vector<uint8_t> pixels(64 * 64 * 4);
  TPixelTarget target{pixels.data(), 64, 64, 64 * 4};
  TLvMiniVecDraw drawer(nullptr);
  TTextCanvas canvas{drawer, TRect(), std::nullopt};
  layout->firstShownLine = 0.5f;
  layout->Draw(canvas, TVec2(-3, 2), 64, 1.0f, 1, 1.0f, &target);
  return 0;
}
