#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/platform/text/string.h"
#include "core/platform/xml/getchar.h"
#include "core/platform/xml/xml_encoding.h"

class TGetCharString;
class TXmlNode;

// The XML reader: token-based and forgiving rather than a full parser. It
// accepts elements, double-quoted and bare attribute values (a single
// quote is an ordinary letter, in a value as in text), text, the five
// named entities and character references; declarations
// and comments become elements without content (a comment ends at its
// first ">", as every tag does; a document type declaration runs to its
// ">", its internal subset included); text is cut at white space and
// joined again with single blanks; a processing instruction ends at its
// "?>" (also where the "?" ends its last word, "<?editor keep?>"). A
// document that declares the encoding ISO-8859-1 or windows-1252 (in double
// quotes or single ones) has its text turned into UTF-8, but for the five
// bytes windows-1252 leaves undefined, read as written and named; one whose
// whole text is UTF-8 all the same (XmlTextIsUtf8, xml_encoding.h) is read
// as UTF-8 where the reader sees the whole text (a source in memory), and
// its declaration is named. Malformed input never fails:
// it yields whatever tree the rules build, and reading stops quietly at
// the end of the input, or where elements would nest deeper than
// kMaxXmlDepth.

// The deepest nesting read: an element that would open inside this many
// open elements ends the reading (it stays in the tree, without content).
// Far beyond any content file, and a bound on what a hostile file costs.
inline constexpr size_t kMaxXmlDepth = 256;

// The next token: "<", ">" or "=" alone; a double-quoted text (quotes
// dropped, `quoted` set), running to the next double quote; or a bare word
// up to white space, "<", ">" or "=" (a "/" before ">" is a token of its
// own). A single quote is a letter like any other. Entities are decoded;
// `length` is the decoded length and `entityAtStart` tells whether the
// first character came from an entity. The end of the input gives an
// empty, unquoted token.
TString XmlReadToken(TGetChar& source, bool& quoted, int& length, bool& entityAtStart);

// Reads one tag after its "<" into `sink`. Returns the new child element
// whose content follows, or null (an end tag, which sets `isEndTag`; an
// element closed by "/>"; a declaration or comment; the end of the input).
TXmlNode* XmlParseTag(TXmlNode* sink, TGetChar& source, bool& isEndTag);

// Reads content into `sink` until its end tag or the end of the input. Any
// end tag closes the innermost open element; elements still open at the end
// of the input are simply left. Nesting depth costs heap, not stack.
void XmlParse(TXmlNode* sink, TGetChar& source);
// The same over a text in memory, which the reader sees whole.
void XmlParse(TXmlNode* sink, TGetCharString& source);

// The ways a text departs from well-formed XML that the reader reads its
// own way, each as its authors meant it.
enum class XmlDeparture {
  kUnquotedValue,         // a=b: the word is the value
  kSingleQuotedValue,     // a='b': a bare value that begins with a quote, which it keeps
  kValuelessAttribute,    // <a b>: the name is left out
  kRepeatedAttribute,     // the first value counts
  kEmptyAttributeName,    // <a ="1">
  kLessThanInValue,       // a="<": the value holds it
  kMarkupInValue,         // a="x <b>y</b>": the value holds it
  kBareAmpersand,         // an "&" that begins no entity stays as written
  kHexadecimalReference,  // "&#x41;": its byte
  kReferenceAbove255,     // "&#8364;", "&#x20AC;": its character in UTF-8
  kReferenceToNothing,    // "&#0;", a surrogate, past U+10FFFF: nothing
  kNotUtf8,               // bytes that are not UTF-8 are kept as written
  kUtf8InSingleBytes,     // UTF-8 text in a document declared ISO-8859-1 or windows-1252: read
                          // as UTF-8 when the whole text is UTF-8, else as declared, a byte a
                          // character
  kBlankControl,          // a form feed or vertical tab is a blank
  kCommentEnd,            // a comment ends at a ">" without "--" before it
  kEndTagName,            // any end tag closes the innermost open element
  kStrayEndTag,           // an end tag after the document's element closes nothing
  kUnclosedAtEnd,         // elements still open at the end are closed there
  kTagName,               // "< a>" or "<>"
  kTextOutsideRoot,       // text beside the document's element
  kSecondRoot,            // a second element at the top of the document
};

// Told what the reader meets in a text in memory; offsets are bytes of the
// text. A departure is text that well-formed XML would not allow but that
// the reader reads as its author meant (a warning for the author); damage
// is a file cut short, binary bytes, nesting beyond kMaxXmlDepth, or text
// that the reader turns into something else than it says (a CDATA
// section, markup swallowed by a stray quote, an end tag that closes an
// element the author did not mean): what is read from there on may not be
// what the author wrote. Either way the tree is the one the rules build.
// End-of-file marks after the document (NUL or 0x1A bytes, as tools that
// write C strings or DOS files leave them) are neither.
class XmlReadObserver {
 public:
  virtual ~XmlReadObserver() = default;
  // A node a tag adds to the tree (an element, a declaration or a comment,
  // at any depth), with the offset of the tag's "<".
  virtual void OnNode(const TXmlNode& node, size_t offset) = 0;
  // The first place of each kind of departure.
  virtual void OnDeparture(XmlDeparture kind, size_t offset, std::string reason) = 0;
  virtual void OnDamage(size_t offset, std::string reason) = 0;
  // An end tag (named `endName`, at `offset`) closes the element `node`.
  virtual void OnClose(const TXmlNode& node, size_t offset, const TString& endName) {
    (void)node;
    (void)offset;
    (void)endName;
  }
  // The content of the element `node` follows its start tag from `offset`
  // (just past the tag's ">").
  virtual void OnContent(const TXmlNode& node, size_t offset) {
    (void)node;
    (void)offset;
  }
  // From `offset` on, the text is read in the single-byte encoding its
  // declaration names (ISO-8859-1 or windows-1252): every byte is a
  // character.
  virtual void OnSingleByteText(size_t offset, XmlByteEncoding encoding) {
    (void)offset;
    (void)encoding;
  }
};

// What a reader of a kind of document asks of the reading beyond the plain
// rules.
struct XmlReadRules {
  // Elements whose content is code that their reader takes as written (an
  // animation's Lua script): there a double quote is a letter like any
  // other, as it is inside a word, so that a string of the code that opens
  // after a blank ("Frame " .. n) is no quoted text running on over the
  // markup after it. A "<" still begins a tag ("&lt;" writes one in the
  // code); elsewhere the plain rules hold.
  std::vector<std::string> codeElements;
};

// XmlParse over a text in memory, telling `observer` what it meets.
void XmlParse(TXmlNode* sink, TGetCharString& source, XmlReadObserver& observer,
              const XmlReadRules& rules = {});
