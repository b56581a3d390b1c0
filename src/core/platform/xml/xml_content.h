#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/utf16_text.h"
#include "core/platform/text/string.h"

// The text of an XML content file (settings, string tables, level files,
// sound pools, ...), taken the one way every such reader takes it: read
// whole through the file layer and inflated when it is a compressed
// document ("ZXML", see zxml_block.h), so that the reader can say why the
// file cannot be taken. Each reader words its own reports.

// Why a file gave no text.
enum class XmlContentFault {
  kNone,
  kCannotOpen,    // the file cannot be opened, or a read of it failed before its end
  kTooLarge,      // it holds more bytes than the reader takes
  kDamagedBlock,  // a compressed document that does not inflate (`damage` says why)
};

struct XmlContentRules {
  // A file that holds more bytes is refused (kTooLarge), unread where its
  // size tells; so is a compressed document whose text would be longer,
  // before it is inflated: what the text costs to read grows with the text,
  // and a small block can claim a text thousands of times its size.
  size_t maxBytes = std::numeric_limits<size_t>::max();
  // The text ends at its first zero byte, as a C string would (otherwise a
  // zero byte is part of the text).
  bool endAtZero = false;
};

struct XmlContent {
  XmlContentFault fault = XmlContentFault::kNone;
  // The bytes the file holds (for kTooLarge, at least as many as found;
  // for a compressed document refused as too large, the bytes its text
  // would hold).
  size_t fileSize = 0;
  // Whether the file is a compressed document.
  bool compressed = false;
  // The plain text, when there is no fault.
  std::string text;
  // Why a compressed document does not inflate, for kDamagedBlock.
  std::string damage;
  // The text is UTF-16 (base::FindUtf16Text), which no reader of XML
  // content takes: each refuses it and names it so
  // (base::Utf16NotReadReason). The text is kept as the file's bytes, cut
  // at no zero byte.
  std::optional<base::Utf16Text> utf16;
};

// Reads a file (an engine path).
XmlContent ReadXmlContentFile(const TString& path, const XmlContentRules& rules = {});
// Takes the bytes of a file already in memory (plain or compressed) the
// same way; they are never too large.
XmlContent ReadXmlContent(std::string_view bytes, const XmlContentRules& rules = {});
