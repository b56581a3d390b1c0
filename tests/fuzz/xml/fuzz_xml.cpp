#include <cstddef>
#include <cstdint>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/xml/xml_located_document.h"
#include "core/platform/xml/xmlnode.h"
#include "support/zxml_block_builder.h"

namespace {

uint32_t Le32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

// Writes the tree and reads the text back, for the writer's sake.
void WriteAndReread(TXmlNode& document) {
  const TString written = document.ToString();
  TXmlNode back;
  back.LoadString(written.CStr());
}

// The text repeated: a short input becomes a deep document ("<a>" some
// thousands of times, far past the deepest level read), which the fuzzer's
// input size would not reach. At most 32 KiB.
std::string Repeated(const std::string& rest) {
  constexpr size_t kMaxBytes = 32u << 10;
  if (rest.empty()) return rest;
  const size_t times = 1 + (static_cast<unsigned char>(rest[0]) << 6);
  const std::string unit = rest.substr(1, 64);
  std::string text;
  for (size_t i = 0; i < times && text.size() + unit.size() <= kMaxBytes; ++i) text += unit;
  return text + rest.substr(1 + unit.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 6;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  TXmlNode document;
  switch (mode) {
    case 0:  // plain text, or whatever the bytes begin with
      document.LoadString(rest.data(), rest.size());
      WriteAndReread(document);
      break;
    case 1:  // a hostile compressed header over the raw bytes
      document.LoadString(("ZXML" + rest).data(), rest.size() + 4);
      break;
    case 2: {  // a sound stream of the text with a claimed plain size
      if (rest.size() < 4) return 0;
      const uint32_t claimed = Le32(reinterpret_cast<const uint8_t*>(rest.data()));
      const std::string block = test_support::ZxmlBlock(test_support::Deflate(rest.substr(4)), claimed);
      document.LoadZxml(block.data(), block.size());
      WriteAndReread(document);
      break;
    }
    case 3:  // through the file layer, as a memory file
      RegisterMemoryFileAs("fuzz/input.xml", rest.data(), static_cast<unsigned>(rest.size()));
      document.LoadFile("fuzz/input.xml");
      RegisterMemoryFileAs("fuzz/input.xml", nullptr, 0);
      break;
    case 4: {  // the reader that places what it meets, as content readers use it
      TXmlLocatedDocument located;
      located.LoadText(rest.data(), rest.size());
      (void)located.Root();
      break;
    }
    case 5: {  // a repeated text, read both ways and written back
      const std::string text = Repeated(rest);
      TXmlLocatedDocument located;
      located.LoadText(text.data(), text.size());
      document.LoadString(text.data(), text.size());
      WriteAndReread(document);
      break;
    }
  }
  return 0;
}
