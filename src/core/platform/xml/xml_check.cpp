#include "core/platform/xml/xml_check.h"

#include <algorithm>
#include <vector>

#include "base/text/utf.h"

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsXmlName(char c) { return IsXmlBlank(c) || c == '/' || c == '>' || c == '=' || c == '<'; }

// Walks the part of the text once; the first fault ends the walk. Only the
// bytes before the part's end are looked at: what is not closed before it
// is not closed.
class XmlChecker {
 public:
  XmlChecker(std::string_view text, size_t begin, size_t end, bool mayLeaveOpen, bool isDocument,
             const base::Utf8TextPlaces* places)
      : mWhole(text),
        mText(text.substr(0, end)),
        mAt(begin),
        mMayLeaveOpen(mayLeaveOpen),
        mIsDocument(isDocument),
        mPlaces(places) {
    // A byte-order mark is no part of the document.
    if (mAt == 0 && mText.starts_with("\xEF\xBB\xBF")) mAt = 3;
  }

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
    if (!mOpen.empty() && !mMayLeaveOpen) {
      const std::string opened = Opened(mOpen.back());
      return Fail(mText.size(), mText.size() == mWhole.size() ? "the file ends inside " + opened
                                                              : opened + " is not closed");
    }
    if (mIsDocument && !sawRoot) return Fail(mText.size(), "the file holds no XML element");
    return std::nullopt;
  }

 private:
  struct Open {
    std::string name;
    int line;
    int column;
  };

  // "<name> (opened at line L, column C)".
  static std::string Opened(const Open& open) {
    return "<" + open.name + "> (opened at line " + std::to_string(open.line) + ", column " +
           std::to_string(open.column) + ")";
  }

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
    if (mOpen.empty()) {
      // In a part, an end tag of an element opened before it.
      if (mIsDocument) return Fail(tag, "</" + name + "> closes no element");
      mAt = at + 1;
      return std::nullopt;
    }
    if (mOpen.back().name != name)
      return Fail(tag, "</" + name + "> where " + Opened(mOpen.back()) + " should close");
    mOpen.pop_back();
    mAt = at + 1;
    return std::nullopt;
  }

  XmlError At(size_t offset) const {
    XmlError error;
    error.offset = offset;
    const base::TextPlace place =
        mPlaces != nullptr ? mPlaces->At(offset) : base::PlaceInUtf8Text(mWhole, offset);
    error.line = place.line;
    error.column = place.column;
    return error;
  }

  XmlError Fail(size_t offset, std::string reason) const {
    XmlError error = At(offset);
    error.reason = std::move(reason);
    return error;
  }

  std::string_view mWhole;
  std::string_view mText;
  size_t mAt;
  bool mMayLeaveOpen;
  bool mIsDocument;
  const base::Utf8TextPlaces* mPlaces;
  std::vector<Open> mOpen;
};

}  // namespace

std::optional<XmlError> FindXmlError(std::string_view text) {
  return XmlChecker(text, 0, text.size(), false, true, nullptr).Run();
}

std::optional<XmlError> FindXmlFragmentError(std::string_view text, size_t begin, size_t end,
                                             bool mayLeaveOpen,
                                             const base::Utf8TextPlaces* places) {
  end = std::min(end, text.size());
  return XmlChecker(text, std::min(begin, end), end, mayLeaveOpen, false, places).Run();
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
