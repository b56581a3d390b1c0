/*
 * Checks that a text is XML the game's reader can take, and gives the offset and reason of the
 * first fault. Two separate passes do it: one over the bytes, for UTF-8 and control characters,
 * and one by Checker, which moves a cursor through the markup and keeps a stack of the open
 * elements. A failing step leaves the cursor where the fault is to be reported, so the offset
 * means something only after a failed run. Names are kept as views, so the text must outlive the
 * checker.
 */
#include "game/match_three/xml_check.h"

#include <string>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as name characters without being decoded; whether they form valid
  // UTF-8 is left to FirstBadByte.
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
size_t FirstBadByte(std::string_view text, TString& reason) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        reason = TString::Format("a control character (byte 0x%02X)", c);
        return i;
      }
      ++i;
      continue;
    }
    size_t length = 0;
    // These bounds apply to the second byte only; later ones may be anything from 0x80 to 0xBF.
    // The narrower bounds below refuse overlong forms (after 0xE0 and 0xF0), surrogates (after
    // 0xED) and values above U+10FFFF (after 0xF4). ED A0 80, for one, would be U+D800 and fails
    // because 0xA0 is above 0x9F.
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
    // The length is still 0 for a byte that can start no character, such as a stray 0x80 or an
    // overlong 0xC0. The size test keeps the loop from reading past a character cut off by the end
    // of the text.
    bool good = length != 0 && i + length <= text.size();
    for (size_t k = 1; good && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      good = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    }
    if (!good) {
      reason = TString::Format("a byte that is not UTF-8 text (0x%02X)", c);
      return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

class Checker {
 public:
  explicit Checker(std::string_view text) : mText(text) {}

  // Walks the text; false at the first fault of structure.
  bool Run() {
    // A byte order mark is skipped here, since it would otherwise count as text before the root
    // element.
    if (mText.substr(0, 3) == "\xEF\xBB\xBF") mAt = 3;
    while (mAt < mText.size()) {
      const char c = mText[mAt];
      if (c == '<') {
        if (!Markup()) return false;
      } else if (c == '&') {
        // Outside the root even a reference to a blank is refused, though a plain blank is
        // allowed.
        if (mOpen.empty()) return Fail("text outside the root element");
        if (!Entity()) return false;
      } else if (mOpen.empty() && !IsSpace(c)) {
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
  const TString& Reason() const { return mReason; }

 private:
  bool Fail(const std::string& reason) {
    mReason = reason.c_str();
    return false;
  }
  // Moves the cursor back first, so that the fault is reported at the start of the construct and
  // not where reading stopped.
  bool FailAt(size_t at, const std::string& reason) {
    mAt = at;
    return Fail(reason);
  }
  bool StartsWith(std::string_view prefix) const {
    return mText.substr(mAt, prefix.size()) == prefix;
  }

  // Skips to just past `end`; false (at the opening) when it never comes.
  bool SkipPast(std::string_view end, const char* what) {
    const size_t found = mText.find(end, mAt);
    if (found == std::string_view::npos) return Fail(std::string(what) + " is not closed");
    mAt = found + end.size();
    return true;
  }

  // Returns an empty view and leaves the cursor in place when no name starts here; callers take
  // that as a fault.
  std::string_view Name() {
    const size_t start = mAt;
    if (mAt < mText.size() && IsNameStart(mText[mAt]))
      while (mAt < mText.size() && IsNameChar(mText[mAt])) ++mAt;
    return mText.substr(start, mAt - start);
  }

  void SkipSpace() {
    while (mAt < mText.size() && IsSpace(mText[mAt])) ++mAt;
  }

  bool Markup() {
    // The longer openings are tested before the plain "<!", which would match comments and CDATA
    // as well. A start tag is what remains.
    if (StartsWith("<?")) return SkipPast("?>", "a processing instruction");
    if (StartsWith("<!--")) return SkipPast("-->", "a comment");
    if (StartsWith("<![CDATA["))
      return Fail("a CDATA section, which the game's reader does not take");
    if (StartsWith("<!")) {
      if (mRootSeen) return Fail("a declaration after the root element has begun");
      return SkipPast(">", "a declaration");
    }
    if (StartsWith("</")) return EndTag();
    return StartTag();
  }

  bool EndTag() {
    const size_t start = mAt;
    mAt += 2;
    const std::string_view name = Name();
    if (name.empty()) return Fail("an end tag without a name");
    if (mOpen.empty())
      return FailAt(start, "the end tag </" + std::string(name) + "> closes no element");
    // Only the innermost open element may close: in <a><b></a> the end tag is refused because </b>
    // is expected.
    if (name != mOpen.back())
      return FailAt(start, "the end tag </" + std::string(name) + "> where </" +
                               std::string(mOpen.back()) + "> is expected");
    SkipSpace();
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
    // An empty stack with the root already seen means that the root has closed, as at <b/> in
    // <a/><b/>.
    if (mOpen.empty() && mRootSeen)
      return FailAt(start, "a second root element <" + std::string(name) + ">");
    mRootSeen = true;
    std::vector<std::string_view> attributes;
    for (;;) {
      const auto cut = [&] {
        return FailAt(start, "the tag <" + std::string(name) + "> is not closed");
      };
      // Remembered to see whether any blank was skipped. Attributes need one between them, so
      // a="1"b="2" fails at the b.
      const size_t before = mAt;
      SkipSpace();
      if (mAt >= mText.size()) return cut();
      if (mText[mAt] == '>') {
        ++mAt;
        mOpen.push_back(name);
        return true;
      }
      if (StartsWith("/>")) {
        // An element closed this way is never pushed, so no end tag is expected for it.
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
      SkipSpace();
      if (mAt >= mText.size()) return cut();
      if (mText[mAt] != '=')
        return Fail("the attribute " + std::string(attribute) + " has no '=' and value");
      ++mAt;
      SkipSpace();
      if (mAt >= mText.size()) return cut();
      if (mText[mAt] != '"' && mText[mAt] != '\'')
        return Fail("the value of the attribute " + std::string(attribute) + " is not quoted");
      // Only the same quote ends the value; the other kind may stand inside it, as in "it's".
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
    // The distance includes the '&', so at most 11 characters may stand before the ';'. A longer
    // or unended reference leaves the body empty, which matches nothing below and fails.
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
        // Testing the code before each further digit keeps it small enough not to overflow. The
        // last digit can still carry it past 0x10FFFF, which is why the range is tested again
        // after the loop.
        if (value < 0 || code > 0x10FFFF) {
          good = false;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(value);
      }
      // The result has to be a character XML allows: tab, line feed, carriage return, or 0x20 and
      // up without the surrogates. &#65; gives 65 and passes, &#0; does not.
      good = good && code <= 0x10FFFF && (code >= 0x20 || code == 9 || code == 10 || code == 13) &&
             !(code >= 0xD800 && code <= 0xDFFF);
    }
    if (!good) return FailAt(start, "an '&' that begins no known entity");
    mAt = end + 1;
    return true;
  }

  std::string_view mText;
  size_t mAt = 0;
  std::vector<std::string_view> mOpen;
  bool mRootSeen = false;
  TString mReason;
};

}  // namespace

// `offset` and `reason` are written only when the result is false.
bool CheckXmlText(std::string_view text, size_t& offset, TString& reason) {
  TString byteReason;
  const size_t badByte = FirstBadByte(text, byteReason);
  Checker checker(text);
  const bool sound = checker.Run();
  // Whichever fault comes first in the text is the one named.
  if (badByte != std::string_view::npos && (sound || badByte <= checker.Offset())) {
    // Reached when the structure is sound or the bad byte is not after its fault. With a bad byte
    // at 40 and a structural fault at 12, the structural one is reported instead.
    offset = badByte;
    reason = byteReason;
    return false;
  }
  if (sound) return true;
  offset = checker.Offset();
  reason = checker.Reason();
  return false;
}
