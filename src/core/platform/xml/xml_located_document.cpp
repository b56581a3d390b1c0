#include "core/platform/xml/xml_located_document.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xml_parser.h"

bool TXmlLocatedDocument::LoadFile(const char* path, size_t maxBytes) {
  XmlContent content = ReadXmlContentFile(path, XmlContentRules{XmlRules::kForgiving, maxBytes});
  if (content.fault == XmlContentFault::kCannotOpen) return false;
  if (content.fault == XmlContentFault::kTooLarge) {
    mLineStarts = {0};
    mFaultReason = TString::Format("the file is larger than %zu bytes and is not read", maxBytes);
    mFaultPosition = {};
    return true;
  }
  Take(std::move(content));
  return true;
}

void TXmlLocatedDocument::LoadText(const char* data, size_t size) {
  Take(ReadXmlContent(std::string_view(data, size)));
}

void TXmlLocatedDocument::Take(XmlContent content) {
  mLineStarts = {0};
  if (content.fault == XmlContentFault::kDamagedBlock) {
    mFaultReason = TString::Format("the compressed document is damaged: %s", content.damage.c_str());
    mFaultPosition = {1, 1};
    return;
  }
  const std::string& text = content.text;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') mLineStarts.push_back(i + 1);
  if (content.error) {
    mFaultReason = content.error->reason.c_str();
    mFaultPosition = {content.error->line, content.error->column};
  }
  TGetCharString source(text.data(), text.size());
  XmlParse(&mDocument, source,
           [this](const TXmlNode* node, size_t offset) { mOffsets[node] = offset; });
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
