#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The encodings an XML content file may declare besides UTF-8, and how its
// text is read under them: every reader of content (the XML reader, the
// string tables' scan) reads a declaration the one way given here.

// The encoding a text is read in: UTF-8, or one of the single-byte
// encodings whose bytes are turned into UTF-8 as they are read.
enum class XmlByteEncoding { kUtf8, kLatin1, kWindows1252 };

// The encoding a declaration's "encoding" value names, by one of its usual
// names, in double quotes or single ones (a single quote is a letter to the
// reader, so the value of encoding='iso-8859-1' keeps its quotes, and a
// "?>" written against it its "?"); blanks around the name inside its
// quotes are no part of it. kUtf8 for every other name.
XmlByteEncoding XmlEncodingNamed(std::string_view value);

// The encoding's name as reports give it ("ISO-8859-1", "windows-1252").
const char* XmlEncodingName(XmlByteEncoding encoding);

// Whether windows-1252 leaves the byte undefined (five of 0x80 to 0x9F).
bool XmlUndefinedIn1252(unsigned char byte);

// The UTF-8 form of single-byte text; a byte windows-1252 leaves undefined
// stays as it is (a lone byte, which its reader names). UTF-8 text is left.
void XmlSingleBytesToUtf8(std::string& bytes, XmlByteEncoding encoding);

// The offset of the first character of `text` that UTF-8 writes in more than
// one byte, or npos: in text read in a single-byte encoding, such a sequence
// (the two bytes "Ã©" of an "é" saved as UTF-8) says the declaration does
// not fit the text.
size_t XmlFirstUtf8Sequence(std::string_view text);

// Whether a text declared in a single-byte encoding is UTF-8 all the same:
// each of its bytes part of well-formed UTF-8 and at least one character
// written in more than one byte (a declaration copied from an older file
// over text saved as UTF-8). Such a text is read as UTF-8, and its
// declaration is named as wrong; a text of ASCII alone reads the same
// either way.
bool XmlTextIsUtf8(std::string_view text);

// The readers' warnings, in the same words wherever a text is read: why a
// text declared in `declared` is read as UTF-8 (XmlTextIsUtf8); why UTF-8
// text in a text that is not UTF-8 throughout is read as declared, a byte a
// character; why a byte windows-1252 leaves undefined is read as written.
std::string XmlUtf8DeclaredReason(XmlByteEncoding declared);
std::string XmlUtf8ReadAsDeclaredReason(XmlByteEncoding declared);
std::string XmlUndefinedIn1252Reason(unsigned char byte);

// The "<?xml ...?>" declaration that begins a text (after a byte-order mark
// and blanks), read as the XML reader reads it.
struct XmlDeclaration {
  // Where its "<" is and just past its ">"; npos both without one.
  size_t at = std::string_view::npos;
  size_t end = std::string_view::npos;
  XmlByteEncoding encoding = XmlByteEncoding::kUtf8;
};
XmlDeclaration FindXmlDeclaration(std::string_view text);
