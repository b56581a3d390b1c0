/*
 * Works out which encoding an XML text declares, turns single-byte text into UTF-8 and finds UTF-8
 * that contradicts a declaration. FindXmlDeclaration parses the opening tag with the XML reader's
 * own tag parser and hands the encoding value to XmlEncodingNamed; the conversion and the warning
 * texts take the resulting XmlByteEncoding. Nothing is kept between calls.
 */
#include "core/platform/xml/xml_encoding.h"

#include <cctype>
#include <cstdio>

#include "base/text/utf.h"
#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xml_parser.h"
#include "core/platform/xml/xmlnode.h"

namespace {

// The characters of windows-1252's bytes 0x80 to 0x9F, where it differs
// from ISO-8859-1; 0 for the five it leaves undefined.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

XmlByteEncoding XmlEncodingNamed(std::string_view value) {
  std::string name(value);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The "?" stands outside the closing quote, so it has to go before the quotes are looked for:
  // 'latin1'? becomes 'latin1', then latin1.
  if (!name.empty() && name.back() == '?') name.pop_back();
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
    name = name.substr(1, name.size() - 2);
  // A value of blanks alone becomes empty here, matches no name below and so counts as UTF-8.
  const size_t first = name.find_first_not_of(" \t\r\n");
  name = first == std::string::npos
             ? std::string()
             : name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
  if (name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" || name == "latin1" ||
      name == "latin-1" || name == "l1")
    return XmlByteEncoding::kLatin1;
  if (name == "windows-1252" || name == "cp1252" || name == "x-cp1252")
    return XmlByteEncoding::kWindows1252;
  return XmlByteEncoding::kUtf8;
}

const char* XmlEncodingName(XmlByteEncoding encoding) {
  switch (encoding) {
    case XmlByteEncoding::kLatin1: return "ISO-8859-1";
    case XmlByteEncoding::kWindows1252: return "windows-1252";
    case XmlByteEncoding::kUtf8: break;
  }
  return "UTF-8";
}

bool XmlUndefinedIn1252(unsigned char byte) {
  // The range test comes first because it guards the table index: 0x81 looks up entry 1, which is
  // 0, so it is undefined, while 0x80 finds 0x20AC.
  return byte >= 0x80 && byte <= 0x9F && kWindows1252High[byte - 0x80] == 0;
}

void XmlSingleBytesToUtf8(std::string& bytes, XmlByteEncoding encoding) {
  if (encoding == XmlByteEncoding::kUtf8) return;
  std::string converted;
  // Two bytes are enough for code points up to 0xFF; some windows-1252 characters, such as 0x80
  // (U+20AC), need three, and the string then grows by itself.
  converted.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (encoding == XmlByteEncoding::kWindows1252 && byte >= 0x80 && byte <= 0x9F) {
      if (XmlUndefinedIn1252(byte)) {
        converted += c;
      } else {
        base::AppendUtf8(converted, kWindows1252High[byte - 0x80]);
      }
      continue;
    }
    // In ISO-8859-1, and in windows-1252 outside 0x80 to 0x9F, the byte's value is its code point:
    // 0xE9 becomes the two bytes 0xC3 0xA9.
    base::AppendUtf8(converted, byte);
  }
  bytes.swap(converted);
}

size_t XmlFirstUtf8Sequence(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size(); ++i) {
    // No multi-byte sequence starts below 0xC2: those bytes are ASCII, continuation bytes, or 0xC0
    // and 0xC1, which could only lead overlong forms.
    if (bytes[i] < 0xC2) continue;
    // A sequence is read only where all of its bytes are in the text.
    unsigned char sequence[5] = {};
    for (size_t k = 0; k < 4 && i + k < text.size(); ++k) sequence[k] = bytes[i + k];
    char32_t decoded = 0;
    if (base::DecodeUtf8(sequence, decoded) > 1) return i;
  }
  return std::string_view::npos;
}

bool XmlTextIsUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool multiByte = false;
  for (size_t i = 0; i < text.size();) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    unsigned char sequence[5] = {};
    // The decoder is given no length, so it works on a copy padded with zeros: a character cut off
    // by the end of the text meets a zero, not memory past the view.
    for (size_t k = 0; k < 4 && i + k < text.size(); ++k) sequence[k] = bytes[i + k];
    char32_t decoded = 0;
    const int length = base::DecodeUtf8(sequence, decoded);
    // One malformed sequence settles the answer; returning here also keeps the loop from standing
    // still on a length of 0.
    if (length == 0) return false;
    multiByte = true;
    i += static_cast<size_t>(length);
  }
  // Still false for empty text and for plain ASCII, which give no evidence against the
  // declaration.
  return multiByte;
}

std::string XmlUtf8DeclaredReason(XmlByteEncoding declared) {
  return std::string("the document is declared ") + XmlEncodingName(declared) +
         ", but its text is UTF-8: it is read as UTF-8 (the declaration should say UTF-8, or be "
         "left out)";
}

std::string XmlUtf8ReadAsDeclaredReason(XmlByteEncoding declared) {
  const std::string name = XmlEncodingName(declared);
  return "UTF-8 text in a document declared " + name + "; it is read as " + name +
         ", a byte a character, as declared";
}

std::string XmlUndefinedIn1252Reason(unsigned char byte) {
  char text[96];
  std::snprintf(text, sizeof text,
                "a byte that windows-1252 leaves undefined (0x%02X); it is read as written", byte);
  return text;
}

XmlDeclaration FindXmlDeclaration(std::string_view text) {
  XmlDeclaration declaration;
  size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (!text.substr(at).starts_with("<?xml")) return declaration;
  // The tag is read as the reader reads it, up to its ">".
  TXmlNode sink;
  // The source starts just after the "<", so its positions are one short of offsets from `at`.
  // With a byte-order mark before <?xml version="1.0"?>, `at` is 3, the parser takes 20 bytes and
  // `end` is 3 + 1 + 20 = 24.
  TGetCharString source(text.data() + at + 1, text.size() - at - 1);
  bool isEndTag = false;
  XmlParseTag(&sink, source, isEndTag);
  declaration.at = at;
  declaration.end = at + 1 + source.Position();
  // Without such a node the encoding stays UTF-8, though `at` and `end` are already set.
  if (const TXmlNode* node = sink.FindChild("?xml"))
    declaration.encoding = XmlEncodingNamed(std::string_view(
        node->GetAttribute("encoding").CStr(), node->GetAttribute("encoding").Length()));
  return declaration;
}
