#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/utf.h"

// The first place where a text stops being a well-formed XML document, for
// readers that scan a file rather than read it as XML (the string table)
// and tell the player where it is damaged. What is checked is the
// structure: every tag, comment, declaration and CDATA section closed, end
// tags matching their elements, quoted attribute values, no text outside
// the elements. Entities and names are taken as they stand. (Readers of XML
// documents learn where a file departs from well-formed XML from the reader
// itself: TXmlLocatedDocument.)
struct XmlError {
  size_t offset = 0;  // the byte of the text where it was found
  int line = 1;       // from 1
  int column = 1;     // in characters, from 1 (base::PlaceInUtf8Text)
  std::string reason;
};

// The first fault of a whole document.
std::optional<XmlError> FindXmlError(std::string_view text);

// The first fault of the part [begin, end) of a document, a run of its
// content: end tags that close elements opened before the part are no
// fault, and elements left open at its end are none either when
// `mayLeaveOpen` (the part that opens the elements the others sit in).
// Places count from the start of the text (found in `places`, over the
// same text, when given: a reader that checks many parts counts once).
std::optional<XmlError> FindXmlFragmentError(std::string_view text, size_t begin, size_t end,
                                             bool mayLeaveOpen,
                                             const base::Utf8TextPlaces* places = nullptr);

// The end of the last complete element named `name` (any element for an
// empty name) that ends at or before `offset` (just after its end tag or
// "/>"), or 0 when there is none: the part of a damaged file that can be
// kept.
size_t EndOfLastElementBefore(std::string_view text, std::string_view name, size_t offset);
