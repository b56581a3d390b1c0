// Drives the string operations with arbitrary bytes: every operation must
// stay inside its buffers, and the UTF-8/UTF-16 conversions must round-trip
// well-formed text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/platform/text/string.h"
#include "core/platform/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const unsigned a = data[0], b = data[1], flags = data[2] & 7;
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t split = rest.size() / 2;
  TString text(rest.substr(0, split).c_str());
  const TString needle(rest.substr(split).c_str());

  TString copy = text;
  (void)text.Find(needle, flags, a);
  (void)text.FindChar(needle.CharAt(0), flags, b);
  (void)text.Substr(a, b).Length();
  (void)text.ToInt();
  (void)text.ToFloat();
  copy.Replace(needle, text, flags, a);
  copy.Erase(b, a);
  copy.WriteAt(a, rest.data(), static_cast<unsigned>(rest.size()), (flags & 1) != 0);
  copy.MakeLower();
  copy += needle;
  if (std::strcmp(text.CStr(), rest.substr(0, split).c_str()) != 0) std::abort();  // copy on write

  const TString wide = WideToUtf8(Utf8ToWide(text));
  (void)Utf8DecodeChar(text.CStr());
  // Well-formed text comes back unchanged.
  if (std::u16string(Utf8ToWide(wide)) != std::u16string(Utf8ToWide(text))) std::abort();
  return 0;
}
