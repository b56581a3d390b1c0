#pragma once

#include <cstdint>
#include <vector>

#include "core/platform/prefs/cipher/cipher.h"
#include "core/platform/text/string.h"
#include "core/platform/xml/xmlnode.h"

// The older XML form of the preferences file. With a key, the document holds
// two elements: "data1", whose attribute "data" is the inner document
// enciphered as Base64 text, and "data2", whose "data" is the check value of
// the inner text as a signed decimal number. Without a key, the file is the
// inner document itself. The inner document holds "install" elements (each
// with the attribute "lvinstallkey"), whose child elements are the slots in
// order and whose attributes are the keys and values.

// The check value of a text: each byte, as a signed 8-bit number widened to
// 32 bits, shifted left by 8 * (i mod 4) bits, all combined by exclusive or.
int32_t LegacyCheckValue(const TString& text);

// Deciphers and checks the inner document of an enciphered legacy document
// into `inner`. False (and `inner` left empty) when an element is missing or
// the check value does not match.
bool DecipherLegacyDocument(const TXmlNode& outer, TCipher& cipher, TXmlNode& inner);

// The "install" elements of an inner document: the document's own children
// of that name or, when it has none, those of its first element that has
// any.
std::vector<const TXmlNode*> FindLegacyInstalls(const TXmlNode& document);
