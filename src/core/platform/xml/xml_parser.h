#pragma once

#include <cstddef>
#include <functional>

#include "core/platform/text/string.h"
#include "core/platform/xml/getchar.h"

class TGetCharString;
class TXmlNode;

// The XML reader: token-based and forgiving rather than a full parser. It
// accepts elements, double-quoted, single-quoted and bare attribute values,
// text, the five
// named entities and decimal byte references; declarations and comments
// become elements without content; text is cut at white space and joined
// again with single blanks. Malformed input never fails: it yields whatever
// tree the rules build, and reading stops quietly at the end of the input.

// Which quote characters open a quoted token. Single quotes count only
// where an attribute value is expected; in text they are ordinary letters.
enum class XmlQuotes { kDoubleOnly, kDoubleOrSingle };

// The next token: "<", ">" or "=" alone; a quoted text (quotes dropped,
// `quoted` set), running to the next quote of the kind that opened it, so
// the other kind may appear inside; or a bare word up to white space, "<",
// ">" or "=" (a "/" before ">" is a token of its own). Entities are decoded;
// `length` is the decoded length and `entityAtStart` tells whether the
// first character came from an entity. The end of the input gives an
// empty, unquoted token.
TString XmlReadToken(TGetChar& source, bool& quoted, int& length, bool& entityAtStart,
                     XmlQuotes quotes = XmlQuotes::kDoubleOnly);

// Reads one tag after its "<" into `sink`. Returns the new child element
// whose content follows, or null (an end tag, which sets `isEndTag`; an
// element closed by "/>"; a declaration or comment; the end of the input).
TXmlNode* XmlParseTag(TXmlNode* sink, TGetChar& source, bool& isEndTag);

// Reads content into `sink` until its end tag or the end of the input. Any
// end tag closes the innermost open element; elements still open at the end
// of the input are simply left. Nesting depth costs heap, not stack.
void XmlParse(TXmlNode* sink, TGetChar& source);

// Told of every node a tag adds to the tree (an element, a declaration or a
// comment, at any depth) with the offset of the tag's "<" in the text.
using XmlNodeOffsetHook = std::function<void(const TXmlNode* node, size_t offset)>;

// XmlParse over a text in memory, telling `onNode` where each node's tag
// begins (for readers that say where an element stands).
void XmlParse(TXmlNode* sink, TGetCharString& source, const XmlNodeOffsetHook& onNode);
