#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/platform/xml/xml_located_document.h"
#include "core/platform/xml/xml_parser.h"
#include "core/render/anim/animation_data.h"

// The two animation file forms. Both readers take content that players can
// replace: counts and lengths are checked against the bytes present before
// anything is allocated or read, and a bad file gives false, never a crash.

// Reads an XML animation (a "sequence" element with "img", "framelist" of
// "frame" elements with "anchor" children, and an optional "script") from a
// read document. A missing required element gives false, and `why` (when
// given) says which, with the asset name ("Animation <name> does not contain
// any frames!"), for the file's report; the script is set in every case (the
// default one when the document has none).
//
// The script is the "luascript" attribute, or else the text of the "script"
// element as its author wrote it, line breaks, blanks and double quotes
// kept (TXmlLocatedDocument::ContentAsWritten), so that a "--" comment ends
// at its line and "==", "~=" and strings read as written, whatever stands
// around their quotes. The document must have been read with
// AnimationXmlRules. Where the element holds markup (an element, a
// comment, a CDATA section) or has no end tag, its text is read as element
// text is, folded onto one line, and `scriptFault` (when given) says so
// with the element's place; an empty <script/> is an empty script, said
// nowhere.
bool ReadAnimationXml(const TXmlLocatedDocument& document, TAnimationData& data,
                      std::string* why = nullptr, std::optional<TXmlFault>* scriptFault = nullptr);

// How an animation document is read: the content of its "script" is Lua
// as written, in which a double quote is no XML quoting.
XmlReadRules AnimationXmlRules();

// Reads a chunked ".anm" file held in memory: "ANIM", "IMGN", "FRMS" and an
// optional "SCRP" chunk, little-endian, strings as an i32 length and bytes.
// False for a wrong chunk tag or data that ends before what it declares
// (`why`, when given, says which, for the file's report); a missing script
// chunk gives the default script.
bool ReadAnimationAnm(std::span<const uint8_t> bytes, TAnimationData& data,
                      std::string* why = nullptr);
