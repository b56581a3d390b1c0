#include "core/platform/xml/xml_content.h"

#include <algorithm>
#include <utility>

#include "core/platform/files/file.h"
#include "core/platform/xml/zxml_block.h"

namespace {

// Turns the file's bytes into its text.
XmlContent TakeBytes(std::string bytes, const XmlContentRules& rules) {
  XmlContent content;
  content.fileSize = bytes.size();
  if (IsZxmlBlock(bytes.data(), bytes.size())) {
    content.compressed = true;
    const size_t claimed = ZxmlClaimedPlainSize(bytes.data(), bytes.size());
    if (claimed > rules.maxBytes) {
      content.fault = XmlContentFault::kTooLarge;
      content.fileSize = claimed;
      return content;
    }
    if (!InflateZxmlBlock(bytes.data(), bytes.size(), content.text, &content.damage)) {
      content.fault = XmlContentFault::kDamagedBlock;
      return content;
    }
  } else {
    content.text = std::move(bytes);
  }
  // UTF-16 text holds a zero byte every other character: it is told before
  // a text that ends at its first zero byte is cut there.
  content.utf16 = base::FindUtf16Text(content.text);
  if (rules.endAtZero && !content.utf16)
    content.text.resize(std::min(content.text.size(), content.text.find('\0')));
  return content;
}

}  // namespace

XmlContent ReadXmlContentFile(const TString& path, const XmlContentRules& rules) {
  XmlContent content;
  TFile file;
  if (!file.Open(path, kFileReadBinary)) {
    content.fault = XmlContentFault::kCannotOpen;
    return content;
  }
  const size_t size = static_cast<size_t>(std::max(file.GetSize(), 0));
  if (size > rules.maxBytes) {
    content.fault = XmlContentFault::kTooLarge;
    content.fileSize = size;
    return content;
  }
  std::string bytes(size, '\0');
  const int first = size > 0 ? file.Read(bytes.data(), static_cast<int>(size)) : 0;
  bytes.resize(static_cast<size_t>(std::max(first, 0)));
  // Read on to the end: a file may hold more than its size told.
  char block[4096];
  for (int count = 0; (count = file.Read(block, sizeof block)) > 0;) {
    if (bytes.size() + static_cast<size_t>(count) > rules.maxBytes) {
      content.fault = XmlContentFault::kTooLarge;
      content.fileSize = bytes.size() + static_cast<size_t>(count);
      return content;
    }
    bytes.append(block, static_cast<size_t>(count));
  }
  // A read that failed before the end (a pack cut while the game runs)
  // gives no text: what came before is not the file.
  if (file.ReadFailed()) {
    content.fault = XmlContentFault::kCannotOpen;
    return content;
  }
  return TakeBytes(std::move(bytes), rules);
}

XmlContent ReadXmlContent(std::string_view bytes, const XmlContentRules& rules) {
  return TakeBytes(std::string(bytes), rules);
}
