#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The first place where a text stops being a well-formed XML document, for
// readers that tell the player where their file is damaged (the reader
// itself, TXmlNode, is forgiving and never fails). What is checked is the
// structure: every tag, comment, declaration and CDATA section closed, end
// tags matching their elements, one document element, no text outside it.
// Entities and names are taken as they stand, as the reader takes them.
struct XmlError {
  size_t offset = 0;  // the byte of the text where it was found
  int line = 1;       // from 1
  int column = 1;     // in characters, from 1
  std::string reason;
};

// How strict the check is. kForgiving checks the structure as above, for
// files the forgiving reader takes as they come (string tables, settings,
// sound pools, ...). kStrict is for content that must be a sound document
// (level files): UTF-8 without control characters as well, names that are
// XML names, quoted attributes each named once, no '<' in a value, only
// the predefined and numeric entities, no CDATA (the game's reader does not
// take it), and one root element.
enum class XmlRules { kForgiving, kStrict };

std::optional<XmlError> FindXmlError(std::string_view text, XmlRules rules = XmlRules::kForgiving);

// The end of the last complete element named `name` (any element for an
// empty name) that ends at or before `offset` (just after its end tag or
// "/>"), or 0 when there is none: the part of a damaged file that can be
// kept.
size_t EndOfLastElementBefore(std::string_view text, std::string_view name, size_t offset);
