#include <cstddef>
#include <cstdint>
#include <string>

#include "core/render/text/text_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TTextMarkup markup;
  // Walks the text as the layout does: a tag where one starts, otherwise one
  // byte of plain text.
  for (size_t i = 0; i < text.size();) {
    TTextTagResult result;
    if (markup.ParseTag(text.c_str() + i, result)) {
      i += static_cast<size_t>(result.consumed);
    } else {
      ++i;
    }
    (void)markup.CurrentFont();
    (void)markup.CurrentAlignment();
  }
  return 0;
}
