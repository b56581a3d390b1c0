/*
 * Loads an XML text into a node tree while an observer handed to the parser records byte offsets
 * for nodes, content starts and end tags, along with departures and damage. Both loaders end in
 * Take, which keeps the text, parses it and only then builds the table that turns offsets into
 * lines and columns. The queries look nodes up by address in the recorded maps, so they know only
 * nodes of this tree. Nothing is cleared between loads, so one object serves one text.
 */
#include "core/platform/xml/xml_located_document.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/text/utf.h"
#include "base/text/utf16_text.h"
#include "core/platform/log/content_error.h"
#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xml_escape.h"

// Collects what the reader tells: node offsets, where each element's content
// begins and which end tag closed it, the first departure of each kind, the
// first damage and where the text turns to a single-byte encoding.
class TXmlLocatedDocument::Observer : public XmlReadObserver {
 public:
  explicit Observer(TXmlLocatedDocument& document) : mDocument(document) {}

  void OnNode(const TXmlNode& node, size_t offset) override { mDocument.mOffsets[&node] = offset; }
  // The reader tells only the first departure of each kind.
  void OnDeparture(XmlDeparture kind, size_t offset, std::string reason) override {
    // The place stays empty here because the table of places is built only after the parse; Take
    // fills it in from the offset.
    mDocument.mDepartures.push_back({offset, {}, TString(reason.c_str()), kind});
  }
  void OnClose(const TXmlNode& node, size_t offset, const TString& endName) override {
    mDocument.mCloses[&node] = TXmlClose{offset, {}, endName};
  }
  void OnDamage(size_t offset, std::string reason) override {
    // The reader may tell of damage several times in one text; the first one told is kept.
    if (!mDocument.mDamage)
      mDocument.mDamage = TXmlFault{offset, {}, TString(reason.c_str()), std::nullopt};
  }
  void OnContent(const TXmlNode& node, size_t offset) override {
    // The offset is just past the start tag's ">", so the element's content begins exactly here.
    mDocument.mContentStarts[&node] = offset;
  }
  void OnSingleByteText(size_t offset, XmlByteEncoding encoding) override {
    mDocument.mSingleBytesFrom = offset;
    mDocument.mSingleBytes = encoding;
  }

 private:
  TXmlLocatedDocument& mDocument;
};

bool TXmlLocatedDocument::LoadFile(const char* path, size_t maxBytes) {
  XmlContent content = ReadXmlContentFile(path, XmlContentRules{.maxBytes = maxBytes});
  if (content.fault == XmlContentFault::kCannotOpen) return false;
  if (content.fault == XmlContentFault::kTooLarge) {
    // Both the offset and the place stay 0, which reports show as an unknown place, since no byte
    // of the text was kept.
    mDamage = TXmlFault{
        0,
        {},
        content.compressed
            ? TString::Format("the compressed file's text is larger than %zu bytes (%zu) and is "
                              "not read",
                              maxBytes, content.fileSize)
            : TString::Format("the file is larger than %zu bytes and is not read", maxBytes),
        std::nullopt};
    mUnread = true;
    return true;
  }
  Take(std::move(content));
  return true;
}

void TXmlLocatedDocument::LoadText(const char* data, size_t size) {
  Take(ReadXmlContent(std::string_view(data, size)));
}

void TXmlLocatedDocument::Take(XmlContent content) {
  if (content.fault == XmlContentFault::kDamagedBlock) {
    // The place 1:1 is set by hand, since PositionAt has no table to count with when no text was
    // taken.
    mDamage =
        TXmlFault{0,
                  {1, 1},
                  TString::Format("the compressed document is damaged: %s", content.damage.c_str()),
                  std::nullopt};
    mUnread = true;
    return;
  }
  if (content.utf16) {
    mDamage = TXmlFault{
        0, {}, TString(base::Utf16NotReadReason(*content.utf16, "file").c_str()), std::nullopt};
    mUnread = true;
    return;
  }
  // The text must be in its final home before the parse: the source reads from this buffer, and
  // the recorded offsets index into it later.
  mText = std::move(content.text);
  Observer observer(*this);
  TGetCharString source(mText.data(), mText.size());
  XmlParse(&mDocument, source, observer, mRules);
  // Places are counted in characters of the encoding the text is read in.
  mPlaces.emplace(mText, mSingleBytesFrom);
  // Departures arrive in the order they are noticed, not the order of the text. In <a x y&z="1">
  // the bare "&" at offset 6 is told while its token is read, and only then the valueless x at
  // offset 3; sorting puts x first.
  std::stable_sort(mDepartures.begin(), mDepartures.end(),
                   [](const TXmlFault& a, const TXmlFault& b) { return a.offset < b.offset; });
  for (TXmlFault& departure : mDepartures) departure.at = PositionAt(departure.offset);
  if (mDamage) mDamage->at = PositionAt(mDamage->offset);
}

const TXmlNode* TXmlLocatedDocument::Root() const {
  for (size_t i = 0; i < mDocument.GetChildCount(); ++i)
    if (IsElement(mDocument.GetChild(i))) return mDocument.GetChild(i);
  return nullptr;
}

TXmlPosition TXmlLocatedDocument::PositionOf(const TXmlNode* node) const {
  const auto it = mOffsets.find(node);
  return it == mOffsets.end() ? TXmlPosition{} : PositionAt(it->second);
}

std::optional<TXmlClose> TXmlLocatedDocument::CloseOf(const TXmlNode* node) const {
  const auto it = mCloses.find(node);
  if (it == mCloses.end()) return std::nullopt;
  // Works on a copy, so the stored entry keeps its empty place and the position is worked out on
  // each call.
  TXmlClose close = it->second;
  close.at = PositionAt(close.offset);
  return close;
}

std::optional<TXmlFault> TXmlLocatedDocument::EndedEarly(const TXmlNode* top, const char* what,
                                                         const char* lost,
                                                         const char* readAs) const {
  // For <a><!-- <b></b> --><c/></a> the comment ends at the ">" of <b>, so </b> closes <a> and <c>
  // lands at the top of the document. With <a> as top, the end name "b" differs from "a" and one
  // lost element, c, is counted.
  const std::optional<TXmlClose> close = CloseOf(top);
  if (!close || close->endName == top->GetName()) return std::nullopt;
  constexpr size_t kNamed = 4;
  std::string names;
  size_t count = 0;
  bool after = false;
  for (size_t i = 0; i < mDocument.GetChildCount(); ++i) {
    const TXmlNode* node = mDocument.GetChild(i);
    if (node == top) after = true;
    if (!after || node == top || !IsElement(node)) continue;
    // Only the first four names are listed, but counting goes on, so the message gives the full
    // number.
    if (count < kNamed) names += std::string(names.empty() ? "" : ", ") + node->GetName().CStr();
    ++count;
  }
  if (count == 0) return std::nullopt;
  if (count > kNamed) names += ", ...";
  TString reason =
      TString::Format("</%s> ends <%s> here: the %zu %s%s after it (%s) %s %s",
                      close->endName.CStr(), top->GetName().CStr(), count, what,
                      count == 1 ? "" : "s", names.c_str(), count == 1 ? "is" : "are", lost);
  for (const TXmlFault& departure : mDepartures) {
    // A comment that ended after the closing tag cannot have caused it. The reader tells this kind
    // once, so at most one entry fits.
    if (departure.kind != XmlDeparture::kCommentEnd || departure.offset > close->offset) continue;
    reason += TString::Format(
        "; the comment before it ends at the '>' at %d:%d, so that the markup it holds is read as "
        "%s",
        departure.at.line, departure.at.column, readAs);
    break;
  }
  return TXmlFault{close->offset, close->at, reason, std::nullopt};
}

std::optional<TString> TXmlLocatedDocument::ContentAsWritten(const TXmlNode* node) const {
  if (node == nullptr || node->HasChildren()) return std::nullopt;
  const std::string_view name(node->GetName().CStr(), node->GetName().Length());
  if (std::find(mRules.codeElements.begin(), mRules.codeElements.end(), name) ==
      mRules.codeElements.end())
    return std::nullopt;
  const auto start = mContentStarts.find(node);
  const auto close = mCloses.find(node);
  // The order check also keeps the unsigned subtraction below from wrapping around.
  if (start == mContentStarts.end() || close == mCloses.end() ||
      close->second.offset < start->second)
    return std::nullopt;
  std::string bytes = mText.substr(start->second, close->second.offset - start->second);
  // Conversion comes before the decoding of references: a byte that "&#233;" gives would otherwise
  // be taken for a single-byte character and converted too.
  if (start->second >= mSingleBytesFrom) XmlSingleBytesToUtf8(bytes, mSingleBytes);
  // Line ends are line feeds, as XML reads them: CR LF and a lone CR alike.
  std::string lines;
  lines.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A CR before an LF is dropped and the LF copied in the next round, so "a\r\nb\rc" becomes
    // "a\nb\nc". This runs before decoding, so a CR written as "&#13;" survives.
    if (bytes[i] != '\r') {
      lines += bytes[i];
    } else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
      lines += '\n';
    }
  }
  // Decoding happens in place and may shorten the text, so only the returned length counts; the
  // bytes after it are leftovers.
  const size_t length = XmlUnescapeBytes(lines.data(), lines.size(), nullptr);
  return TString(lines.data(), static_cast<int>(length));
}

TXmlPosition TXmlLocatedDocument::PositionAt(size_t offset) const {
  // Without a table, before a load or for an unread file, the place is 0:0, meaning unknown.
  if (!mPlaces) return {};
  const base::TextPlace place = mPlaces->At(offset);
  return {place.line, place.column};
}

void TXmlLocatedDocument::AddFaultsTo(ContentErrorList& report, const TString& file) const {
  if (mUnread) {
    // Reading mDamage unchecked relies on Take and LoadFile setting it wherever they set mUnread;
    // a new unread case must do the same.
    report.Add({file, mDamage->at.line, mDamage->at.column, mDamage->reason});
    return;
  }
  // The damage is named first: what follows it may not be what the author
  // wrote, which matters more than the forms read as meant.
  // In a damaged file the forms after the damage may be its doing: the
  // damage alone is named, the forms go to the log. In a sound one each
  // kind of form is named once.
  if (mDamage)
    report.Add({file, mDamage->at.line, mDamage->at.column, mDamage->reason,
                ContentSeverity::kWarning});
  for (const TXmlFault& departure : mDepartures) {
    ContentError warning{file, departure.at.line, departure.at.column, departure.reason,
                         ContentSeverity::kWarning};
    if (mDamage) {
      report.Add(std::move(warning));
    } else {
      report.AddNamed(std::move(warning));
    }
  }
}

bool TXmlLocatedDocument::IsElement(const TXmlNode* node) {
  // A null node and a nameless one both give '\0' and so count as no element.
  const char first = node != nullptr ? node->GetName().CharAt(0) : '\0';
  return first != '\0' && first != '?' && first != '!';
}
