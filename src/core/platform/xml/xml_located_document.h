#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text/utf.h"
#include "core/platform/text/string.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xml_encoding.h"
#include "core/platform/xml/xml_parser.h"
#include "core/platform/xml/xmlnode.h"

class ContentErrorList;

// Where something is in a text: line and column, both from 1, counted as
// every content report counts them (base::PlaceInUtf8Text: columns count
// characters, a byte-order mark takes none; in a text declared ISO-8859-1
// or windows-1252, every byte after the declaration is one); 0 when
// unknown.
struct TXmlPosition {
  int line = 0;
  int column = 0;
};

// What the reader met at a place of the text.
struct TXmlFault {
  size_t offset = 0;
  TXmlPosition at;
  TString reason;
  // The kind of a departure (unset for damage).
  std::optional<XmlDeparture> kind;
};

// Where an end tag closed an element, and its name as written.
struct TXmlClose {
  size_t offset = 0;
  TXmlPosition at;
  TString endName;
};

// A document read by the engine's forgiving XML reader, with the position
// of every element, the places where the text departs from well-formed XML
// (the reader reads them its own way, as their authors meant them) and the
// first place where it is damaged (cut inside a tag, binary bytes, nesting
// deeper than kMaxXmlDepth, or a form the reader reads otherwise than its
// author likely meant, such as a CDATA section). Readers of content files
// use it to say where each element they cannot take is and where the file
// is wrong; the tree is the one TXmlNode::LoadFile builds from the same
// bytes, damaged or not, and is read as such, but for the content of the
// code elements the reader's rules name (XmlReadRules), which is read as
// written. Only a file that gives no text (larger than its reader takes, a
// compressed document that does not inflate, or text saved as UTF-16, which
// the reader, reading bytes, does not take) has no tree.
class TXmlLocatedDocument {
 public:
  TXmlLocatedDocument() = default;
  explicit TXmlLocatedDocument(XmlReadRules rules) : mRules(std::move(rules)) {}

  // Reads a file (an engine path, plain or "ZXML"). False when it cannot be
  // opened, with nothing said; a damaged file is read as far as it goes. A
  // file of more than `maxBytes` bytes is not read: the document is empty,
  // and its fault says so (at no place).
  bool LoadFile(const char* path, size_t maxBytes);
  // Reads `size` bytes of text (plain or "ZXML").
  void LoadText(const char* data, size_t size);

  // The document: a node without a name whose children are the top-level
  // elements, declarations and comments.
  const TXmlNode& Document() const { return mDocument; }
  // The document's first element that is not a declaration or comment, or
  // null.
  const TXmlNode* Root() const;
  // Where the element's "<" is; unknown for nodes not read from the text.
  TXmlPosition PositionOf(const TXmlNode* node) const;
  // The end tag that closed the element; none for an element closed
  // otherwise ("/>", the end of the file).
  std::optional<TXmlClose> CloseOf(const TXmlNode* node) const;

  // The content of the code element `node` (one the rules name,
  // XmlReadRules) as the text holds it, line breaks, runs of blanks and
  // double quotes kept: its bytes from its start tag's ">" to its end tag,
  // with line ends made line feeds, entities and character references
  // decoded and single-byte text turned into UTF-8, as the reader reads the
  // text of an attribute's quoted value. For text where the folding of the
  // element's text (GetText: pieces joined by single blanks) would reshape
  // what its author wrote, such as a script. None for an element the rules
  // do not name (there a double quote after a blank begins quoted text,
  // which runs on over any markup to the next double quote, so that the
  // bytes up to the end tag that closed it are not its text), for one that
  // holds other nodes (elements, comments: its content is more than text)
  // or that no end tag closed.
  std::optional<TString> ContentAsWritten(const TXmlNode* node) const;

  // Where the document's element `top` was ended by an end tag of another
  // name while elements follow it at the top of the document, where its
  // reader reads none (the markup of a commented-out element: the comment
  // ends at its first ">", and the end tag of that markup is read as the
  // element's end): the end tag's place, and in words what it ends, the
  // elements after it that are lost ("the 2 <what>s after it (a, b) are
  // <lost>") and the comment that ended early, whose markup is read as
  // <readAs>. None otherwise.
  std::optional<TXmlFault> EndedEarly(const TXmlNode* top, const char* what, const char* lost,
                                      const char* readAs) const;

  // The first place of each kind where the text departs from well-formed
  // XML, in the order of the text.
  const std::vector<TXmlFault>& Departures() const { return mDepartures; }
  // The first damage, when the file is damaged; for a file that gives no
  // text, why (Unread).
  const std::optional<TXmlFault>& Damage() const { return mDamage; }
  // Whether the file gave no text to read (too large, a compressed
  // document that does not inflate, or UTF-16 text): the document is empty.
  bool Unread() const { return mUnread; }

  // Adds what a reader of `file` reports of the text to `report`: why a
  // file gave no text, as an error; or else the damage and then each
  // departure, as warnings (the tree was read all the same). In a file
  // without damage each departure (one of each kind) is added as named
  // (ContentErrorList::AddNamed); in a damaged one the damage is the fault
  // named, since what follows it may be its doing.
  void AddFaultsTo(ContentErrorList& report, const TString& file) const;

  // Whether a node is an element: declarations ("?xml") and comments ("!--")
  // are kept as nodes too.
  static bool IsElement(const TXmlNode* node);

 private:
  class Observer;

  // Reads the tree and the places from a file's text, or keeps why there
  // is none.
  void Take(XmlContent content);
  TXmlPosition PositionAt(size_t offset) const;

  XmlReadRules mRules;
  TXmlNode mDocument;
  std::string mText;
  std::optional<base::Utf8TextPlaces> mPlaces;  // over mText
  std::unordered_map<const TXmlNode*, size_t> mOffsets;
  std::unordered_map<const TXmlNode*, TXmlClose> mCloses;
  std::unordered_map<const TXmlNode*, size_t> mContentStarts;
  // The single-byte encoding the text is read in from mSingleBytesFrom on
  // (kUtf8 when none).
  XmlByteEncoding mSingleBytes = XmlByteEncoding::kUtf8;
  size_t mSingleBytesFrom = std::string::npos;
  std::vector<TXmlFault> mDepartures;
  std::optional<TXmlFault> mDamage;
  bool mUnread = false;
};
