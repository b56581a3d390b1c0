#include "core/platform/xml/xml_check.h"

#include <algorithm>
#include <vector>

#include "base/text/utf.h"

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of the UTF-8 byte-order mark the text starts with, or 0.
size_t ByteOrderMarkLength(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

// Sets the line and column of the error's offset: columns count characters
// (a UTF-8 sequence is one), and a byte-order mark, which is no part of the
// document, takes none.
void PlaceXmlError(std::string_view text, XmlError& error) {
  const size_t mark = std::min(ByteOrderMarkLength(text), error.offset);
  const base::TextPlace place = base::PlaceInUtf8Text(text.substr(mark), error.offset - mark);
  error.line = place.line;
  error.column = place.column;
}

bool EndsXmlName(char c) { return IsXmlBlank(c) || c == '/' || c == '>' || c == '=' || c == '<'; }

// What both checks walk with: the text and the place reached, which starts
// after a byte-order mark.
class XmlScanner {
 protected:
  explicit XmlScanner(std::string_view text) : mText(text), mAt(ByteOrderMarkLength(text)) {}

  bool Starts(std::string_view what) const { return mText.substr(mAt, what.size()) == what; }

  // Moves to just past `end`; false (staying) when it never comes.
  bool SkipPast(std::string_view end) {
    const size_t found = mText.find(end, mAt);
    if (found == std::string_view::npos) return false;
    mAt = found + end.size();
    return true;
  }

  void SkipBlanks(size_t& at) const {
    while (at < mText.size() && IsXmlBlank(mText[at])) ++at;
  }
  void SkipBlanks() { SkipBlanks(mAt); }

  std::string_view mText;
  size_t mAt;
};

// Walks the text once; the first fault ends the walk.
class XmlChecker : private XmlScanner {
 public:
  explicit XmlChecker(std::string_view text) : XmlScanner(text) {}

  std::optional<XmlError> Run() {
    bool sawRoot = false;
    while (mAt < mText.size()) {
      const char c = mText[mAt];
      if (c != '<') {
        if (mOpen.empty() && !IsXmlBlank(c))
          return Fail(mAt, "text outside the document's element");
        ++mAt;
        continue;
      }
      if (Starts("<?")) {
        if (!SkipPast("?>")) return Fail(mAt, "a declaration (<?) is not closed");
      } else if (Starts("<!--")) {
        if (!SkipPast("-->")) return Fail(mAt, "a comment (<!--) is not closed");
      } else if (Starts("<![CDATA[")) {
        if (mOpen.empty()) return Fail(mAt, "a CDATA section outside the document's element");
        if (!SkipPast("]]>")) return Fail(mAt, "a CDATA section is not closed");
      } else if (Starts("<!")) {
        if (!mOpen.empty() || sawRoot)
          return Fail(mAt, "a document type declaration inside the document");
        if (!SkipDoctype()) return Fail(mAt, "the document type declaration (<!) is not closed");
      } else if (Starts("</")) {
        if (auto error = EndTag()) return error;
      } else {
        sawRoot = true;
        if (auto error = StartTag()) return error;
      }
    }
    if (!mOpen.empty()) {
      const Open& open = mOpen.back();
      XmlError error = At(mText.size());
      error.reason = "the file ends inside <" + open.name + "> (opened at line " +
                     std::to_string(open.line) + ", column " + std::to_string(open.column) + ")";
      return error;
    }
    if (!sawRoot) return Fail(mText.size(), "the file holds no XML element");
    return std::nullopt;
  }

 private:
  struct Open {
    std::string name;
    int line;
    int column;
  };

  bool SkipDoctype() {
    int brackets = 0;
    for (size_t i = mAt + 2; i < mText.size(); ++i) {
      const char c = mText[i];
      if (c == '[') ++brackets;
      if (c == ']') --brackets;
      if (c == '>' && brackets <= 0) {
        mAt = i + 1;
        return true;
      }
    }
    return false;
  }

  std::string ReadName(size_t& at) const {
    const size_t start = at;
    while (at < mText.size() && !EndsXmlName(mText[at])) ++at;
    return std::string(mText.substr(start, at - start));
  }

  std::optional<XmlError> StartTag() {
    const size_t tag = mAt;
    size_t at = mAt + 1;
    const std::string name = ReadName(at);
    if (name.empty()) return Fail(tag, "'<' starts no tag");
    while (true) {
      SkipBlanks(at);
      if (at >= mText.size()) return Fail(tag, "the tag <" + name + "> is not closed");
      const char c = mText[at];
      if (c == '>') {
        const XmlError place = At(tag);
        mOpen.push_back({name, place.line, place.column});
        mAt = at + 1;
        return std::nullopt;
      }
      if (c == '/') {
        if (at + 1 < mText.size() && mText[at + 1] == '>') {
          mAt = at + 2;
          return std::nullopt;
        }
        return Fail(at, "'/' inside the tag <" + name + ">");
      }
      if (c == '<') return Fail(tag, "the tag <" + name + "> is not closed");
      const size_t attribute = at;
      const std::string key = ReadName(at);
      if (key.empty())
        return Fail(at, "a stray '" + std::string(1, c) + "' inside the tag <" + name + ">");
      SkipBlanks(at);
      if (at >= mText.size() || mText[at] != '=')
        return Fail(attribute, "the attribute '" + key + "' of <" + name + "> has no value");
      ++at;
      SkipBlanks(at);
      if (at >= mText.size() || (mText[at] != '"' && mText[at] != '\''))
        return Fail(at, "the value of the attribute '" + key + "' is not quoted");
      const size_t close = mText.find(mText[at], at + 1);
      if (close == std::string_view::npos)
        return Fail(at, "the value of the attribute '" + key + "' is not closed");
      at = close + 1;
    }
  }

  std::optional<XmlError> EndTag() {
    const size_t tag = mAt;
    size_t at = mAt + 2;
    const std::string name = ReadName(at);
    SkipBlanks(at);
    if (at >= mText.size() || mText[at] != '>')
      return Fail(tag, "the end tag </" + name + "> is not closed");
    if (mOpen.empty()) return Fail(tag, "</" + name + "> closes no element");
    const Open& open = mOpen.back();
    if (open.name != name)
      return Fail(tag, "</" + name + "> where <" + open.name + "> (opened at line " +
                           std::to_string(open.line) + ", column " + std::to_string(open.column) +
                           ") should close");
    mOpen.pop_back();
    mAt = at + 1;
    return std::nullopt;
  }

  XmlError At(size_t offset) const {
    XmlError error;
    error.offset = offset;
    PlaceXmlError(mText, error);
    return error;
  }

  XmlError Fail(size_t offset, std::string reason) const {
    XmlError error = At(offset);
    error.reason = std::move(reason);
    return error;
  }

  std::vector<Open> mOpen;
};

// Two hexadecimal digits of a byte.
std::string Hex(unsigned char c) {
  const char* digits = "0123456789ABCDEF";
  return {digits[c >> 4], digits[c & 15]};
}

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A digit of a character reference, or -1.
int DigitValue(char d, bool hex) {
  if (d >= '0' && d <= '9') return d - '0';
  if (hex && d >= 'a' && d <= 'f') return d - 'a' + 10;
  if (hex && d >= 'A' && d <= 'F') return d - 'A' + 10;
  return -1;
}

// The offset of the first byte that is not part of well-formed UTF-8 or is
// a control character XML does not allow, or npos.
size_t FirstBadByte(std::string_view text, std::string& reason) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        reason = "a control character (byte 0x" + Hex(c) + ")";
        return i;
      }
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    bool good = length != 0 && i + length <= text.size();
    for (size_t k = 1; good && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      good = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    }
    if (!good) {
      reason = "a byte that is not UTF-8 text (0x" + Hex(c) + ")";
      return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// The stricter walk for content that must be sound XML, not merely what
// the reader can take.
class StrictChecker : private XmlScanner {
 public:
  explicit StrictChecker(std::string_view text) : XmlScanner(text) {}

  // Walks the text; false at the first fault of structure.
  bool Run() {
    while (mAt < mText.size()) {
      const char c = mText[mAt];
      if (c == '<') {
        if (!Markup()) return false;
      } else if (c == '&') {
        if (mOpen.empty()) return Fail("text outside the root element");
        if (!Entity()) return false;
      } else if (mOpen.empty() && !IsXmlBlank(c)) {
        return Fail("text outside the root element");
      } else {
        ++mAt;
      }
    }
    if (!mOpen.empty())
      return Fail("the file ends before <" + std::string(mOpen.back()) + "> is closed");
    if (!mRootSeen) return Fail("the file holds no element");
    return true;
  }

  size_t Offset() const { return mAt; }
  const std::string& Reason() const { return mReason; }

 private:
  bool Fail(const std::string& reason) {
    mReason = reason;
    return false;
  }
  bool FailAt(size_t at, const std::string& reason) {
    mAt = at;
    return Fail(reason);
  }

  // Skips to just past `end`; false (at the opening) when it never comes.
  bool SkipPast(std::string_view end, const char* what) {
    return XmlScanner::SkipPast(end) || Fail(std::string(what) + " is not closed");
  }

  std::string_view Name() {
    const size_t start = mAt;
    if (mAt < mText.size() && IsNameStart(mText[mAt]))
      while (mAt < mText.size() && IsNameChar(mText[mAt])) ++mAt;
    return mText.substr(start, mAt - start);
  }

  bool Markup() {
    if (Starts("<?")) return SkipPast("?>", "a processing instruction");
    if (Starts("<!--")) return SkipPast("-->", "a comment");
    if (Starts("<![CDATA["))
      return Fail("a CDATA section, which the game's reader does not take");
    if (Starts("<!")) {
      if (mRootSeen) return Fail("a declaration after the root element has begun");
      return SkipPast(">", "a declaration");
    }
    if (Starts("</")) return EndTag();
    return StartTag();
  }

  bool EndTag() {
    const size_t start = mAt;
    mAt += 2;
    const std::string_view name = Name();
    if (name.empty()) return Fail("an end tag without a name");
    if (mOpen.empty())
      return FailAt(start, "the end tag </" + std::string(name) + "> closes no element");
    if (name != mOpen.back())
      return FailAt(start, "the end tag </" + std::string(name) + "> where </" +
                               std::string(mOpen.back()) + "> is expected");
    SkipBlanks();
    if (mAt >= mText.size() || mText[mAt] != '>')
      return Fail("the end tag </" + std::string(name) + "> is not closed by '>'");
    ++mAt;
    mOpen.pop_back();
    return true;
  }

  bool StartTag() {
    const size_t start = mAt;
    ++mAt;
    const std::string_view name = Name();
    if (name.empty()) return Fail("a '<' that starts no element");
    if (mOpen.empty() && mRootSeen)
      return FailAt(start, "a second root element <" + std::string(name) + ">");
    mRootSeen = true;
    std::vector<std::string_view> attributes;
    for (;;) {
      const auto cut = [&] {
        return FailAt(start, "the tag <" + std::string(name) + "> is not closed");
      };
      const size_t before = mAt;
      SkipBlanks();
      if (mAt >= mText.size()) return cut();
      if (mText[mAt] == '>') {
        ++mAt;
        mOpen.push_back(name);
        return true;
      }
      if (Starts("/>")) {
        mAt += 2;
        return true;
      }
      if (mAt == before)
        return Fail("a '" + std::string(1, mText[mAt]) + "' in the tag <" + std::string(name) +
                    ">");
      const size_t attributeAt = mAt;
      const std::string_view attribute = Name();
      if (attribute.empty())
        return Fail("a '" + std::string(1, mText[mAt]) + "' in the tag <" + std::string(name) +
                    ">");
      for (const std::string_view seen : attributes)
        if (seen == attribute)
          return FailAt(attributeAt, "the attribute " + std::string(attribute) + " appears twice");
      attributes.push_back(attribute);
      SkipBlanks();
      if (mAt >= mText.size()) return cut();
      if (mText[mAt] != '=')
        return Fail("the attribute " + std::string(attribute) + " has no '=' and value");
      ++mAt;
      SkipBlanks();
      if (mAt >= mText.size()) return cut();
      if (mText[mAt] != '"' && mText[mAt] != '\'')
        return Fail("the value of the attribute " + std::string(attribute) + " is not quoted");
      const char quote = mText[mAt++];
      while (mAt < mText.size() && mText[mAt] != quote) {
        if (mText[mAt] == '<')
          return Fail("a '<' in the value of the attribute " + std::string(attribute));
        if (mText[mAt] == '&') {
          if (!Entity()) return false;
        } else {
          ++mAt;
        }
      }
      if (mAt >= mText.size()) return cut();
      ++mAt;
    }
  }

  // An entity at the '&': a predefined one or a character reference.
  bool Entity() {
    const size_t start = mAt;
    const size_t end = mText.find(';', mAt);
    const std::string_view body = end == std::string_view::npos || end - mAt > 12
                                      ? std::string_view()
                                      : mText.substr(mAt + 1, end - mAt - 1);
    bool good = body == "lt" || body == "gt" || body == "amp" || body == "quot" || body == "apos";
    if (!good && body.size() > 1 && body[0] == '#') {
      const bool hex = body[1] == 'x';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      unsigned long code = 0;
      good = !digits.empty();
      for (const char d : digits) {
        const int value = DigitValue(d, hex);
        if (value < 0 || code > 0x10FFFF) {
          good = false;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(value);
      }
      good = good && code <= 0x10FFFF && (code >= 0x20 || code == 9 || code == 10 || code == 13) &&
             !(code >= 0xD800 && code <= 0xDFFF);
    }
    if (!good) return FailAt(start, "an '&' that begins no known entity");
    mAt = end + 1;
    return true;
  }

  std::vector<std::string_view> mOpen;
  bool mRootSeen = false;
  std::string mReason;
};

std::optional<XmlError> FindStrictXmlError(std::string_view text) {
  std::string byteReason;
  const size_t badByte = FirstBadByte(text, byteReason);
  StrictChecker checker(text);
  const bool sound = checker.Run();
  // Whichever fault comes first in the text is the one named.
  if (sound && badByte == std::string_view::npos) return std::nullopt;
  XmlError error;
  if (badByte != std::string_view::npos && (sound || badByte <= checker.Offset())) {
    error.offset = badByte;
    error.reason = byteReason;
  } else {
    error.offset = checker.Offset();
    error.reason = checker.Reason();
  }
  PlaceXmlError(text, error);
  return error;
}

}  // namespace

std::optional<XmlError> FindXmlError(std::string_view text, XmlRules rules) {
  return rules == XmlRules::kStrict ? FindStrictXmlError(text) : XmlChecker(text).Run();
}

size_t EndOfLastElementBefore(std::string_view text, std::string_view name, size_t offset) {
  const std::string_view head = text.substr(0, std::min(offset, text.size()));
  size_t end = 0;
  if (name.empty()) {
    // Any end tag, or an empty element's "/>".
    for (size_t at = head.rfind("</"); at != std::string_view::npos && end == 0;
         at = at > 0 ? head.rfind("</", at - 1) : std::string_view::npos) {
      const size_t close = head.find('>', at);
      if (close != std::string_view::npos) end = close + 1;
    }
    const size_t empty = head.rfind("/>");
    if (empty != std::string_view::npos) end = std::max(end, empty + 2);
    return end;
  }
  const std::string endTag = "</" + std::string(name) + ">";
  const size_t found = head.rfind(endTag);
  if (found != std::string_view::npos) end = found + endTag.size();
  // An empty element "<name/>" (or with attributes) after the last end tag.
  // Built by appending rather than as "<" + name: GCC 12 wrongly reports the
  // insertion at the front of a string as an overlapping copy (-Wrestrict,
  // inlined from std::string::insert).
  const std::string start = std::string(1, '<').append(name);
  for (size_t at = head.find(start, end); at != std::string_view::npos;
       at = head.find(start, at + 1)) {
    const size_t close = head.find('>', at);
    if (close == std::string_view::npos) break;
    if (head[close - 1] == '/' && EndsXmlName(head[at + start.size()])) end = close + 1;
  }
  return end;
}
