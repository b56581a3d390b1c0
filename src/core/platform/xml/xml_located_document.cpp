#include "core/platform/xml/xml_located_document.h"

#include <algorithm>
#include <optional>

#include "core/platform/xml/getcharfile.h"
#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xml_check.h"
#include "core/platform/xml/xml_parser.h"
#include "core/platform/xml/zxml_block.h"

bool TXmlLocatedDocument::LoadFile(const char* path) {
  TGetCharFile source(path);
  if (!source.IsOpen()) return false;
  std::string bytes;
  if (!source.ReadWhole(bytes)) return false;
  LoadText(bytes.data(), bytes.size());
  return true;
}

void TXmlLocatedDocument::LoadText(const char* data, size_t size) {
  if (IsZxmlBlock(data, size)) {
    std::string plain;
    if (!InflateZxmlBlock(data, size, plain)) {
      mLineStarts = {0};
      mFaultReason = "the compressed document is damaged";
      mFaultPosition = {1, 1};
      return;
    }
    Parse(plain);
    return;
  }
  Parse(std::string(data, size));
}

void TXmlLocatedDocument::Parse(const std::string& text) {
  mLineStarts = {0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') mLineStarts.push_back(i + 1);
  if (const std::optional<XmlError> error = FindXmlError(text)) {
    mFaultReason = error->reason.c_str();
    mFaultPosition = {error->line, error->column};
  }

  // The reading loop of XmlParse, with the offsets of the tags kept.
  TGetCharString source(text.data(), text.size());
  std::vector<TXmlNode*> open{&mDocument};
  for (;;) {
    bool quoted = false;
    bool entityAtStart = false;
    int length = 0;
    const TString token = XmlReadToken(source, quoted, length, entityAtStart);
    if (length == 0 && !quoted) break;
    TXmlNode* current = open.back();
    if (quoted || entityAtStart || token.CharAt(0) != '<') {
      current->OnText(token, length);
      continue;
    }
    const size_t tagStart = source.Position() - 1;
    const size_t childrenBefore = current->GetChildCount();
    bool isEndTag = false;
    TXmlNode* child = XmlParseTag(current, source, isEndTag);
    if (current->GetChildCount() > childrenBefore)
      mOffsets[current->GetChild(current->GetChildCount() - 1)] = tagStart;
    if (child != nullptr) open.push_back(child);
    if (!isEndTag) continue;
    // An end tag with nothing open ends the reading.
    if (open.size() == 1) return;
    open.pop_back();
  }
}

const TXmlNode* TXmlLocatedDocument::Root() const {
  for (size_t i = 0; i < mDocument.GetChildCount(); ++i)
    if (IsElement(mDocument.GetChild(i))) return mDocument.GetChild(i);
  return nullptr;
}

TXmlPosition TXmlLocatedDocument::PositionOf(const TXmlNode* node) const {
  const auto it = mOffsets.find(node);
  return it == mOffsets.end() ? TXmlPosition{} : PositionAt(it->second);
}

TXmlPosition TXmlLocatedDocument::PositionAt(size_t offset) const {
  if (mLineStarts.empty()) return {};
  const auto after = std::upper_bound(mLineStarts.begin(), mLineStarts.end(), offset);
  const size_t line = static_cast<size_t>(after - mLineStarts.begin());
  return {static_cast<int>(line), static_cast<int>(offset - mLineStarts[line - 1] + 1)};
}

bool TXmlLocatedDocument::IsElement(const TXmlNode* node) {
  const char first = node != nullptr ? node->GetName().CharAt(0) : '\0';
  return first != '\0' && first != '?' && first != '!';
}
