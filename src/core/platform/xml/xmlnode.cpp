#include "core/platform/xml/xmlnode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/platform/xml/getcharfile.h"
#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xml_escape.h"
#include "core/platform/xml/xml_parser.h"
#include "core/platform/xml/zxml_block.h"

namespace {
constexpr size_t kMaxTextLength = 1u << 30;
}

TXmlNode::TXmlNode() = default;

TXmlNode::TXmlNode(const char* name) : mName(name) {}

TXmlNode::~TXmlNode() {
  // Deep documents are taken apart with a work list rather than recursion,
  // so that nesting depth never costs stack.
  std::vector<std::unique_ptr<TXmlNode>> pending = std::move(mChildren);
  while (!pending.empty()) {
    std::unique_ptr<TXmlNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->mChildren) pending.push_back(std::move(child));
    node->mChildren.clear();
  }
}

TXmlNode* TXmlNode::OnAddChild(const TString& name) { return AddChild(name.CStr()); }

void TXmlNode::OnEndChild(const TString&) {}

void TXmlNode::OnText(const TString& text, int length) {
  unsigned count = length < 0 ? 0 : static_cast<unsigned>(length);
  if (count > text.Length()) count = text.Length();
  if (count == 0) return;
  // A text that would leave the int range of its length stops growing.
  if (static_cast<size_t>(mTextLength) + 1 + count > kMaxTextLength) return;
  unsigned position = static_cast<unsigned>(mTextLength);
  if (position > 0) position = mText.WriteAt(position, " ", 1, false);
  position = mText.WriteAt(position, text.CStr(), count, true);
  mTextLength = static_cast<int>(position);
}

void TXmlNode::OnAttribute(const TString& name, const TString& value, bool quoted) {
  auto attribute = std::make_unique<TXmlAttribute>();
  attribute->name = name;
  attribute->value = value;
  attribute->quoted = quoted;
  mAttributes.push_back(std::move(attribute));
}

bool TXmlNode::LoadFile(const char* name) {
  TGetCharFile file(name);
  if (!file.IsOpen()) return false;
  // Read whole, so that the reader sees the whole text (the encoding of a
  // text is told by all of it).
  std::string text;
  if (!file.ReadWhole(text)) return false;
  return LoadString(text.data(), text.size());
}

bool TXmlNode::LoadString(const char* text) {
  if (text == nullptr) return false;
  return LoadString(text, std::strlen(text));
}

bool TXmlNode::LoadString(const char* data, size_t size) {
  if (data == nullptr) return false;
  if (IsZxmlBlock(data, size)) return LoadZxml(data, size);
  TGetCharString source(data, size);
  XmlParse(this, source);
  return true;
}

bool TXmlNode::LoadZxml(const void* block, size_t size) {
  std::string plain;
  if (!InflateZxmlBlock(block, size, plain)) return false;
  TGetCharString source(plain.data(), plain.size());
  XmlParse(this, source);
  return true;
}

TXmlNode* TXmlNode::AddChild(const char* name) {
  mChildren.push_back(std::make_unique<TXmlNode>(name));
  return mChildren.back().get();
}

void TXmlNode::SetAttribute(const char* name, const char* value) {
  for (auto& attribute : mAttributes) {
    if (std::strcmp(attribute->name.CStr(), name) == 0) {
      attribute->value = value;
      attribute->quoted = true;
      return;
    }
  }
  OnAttribute(name, value, true);
}

TXmlNode* TXmlNode::FindChild(const char* name) const {
  for (const auto& child : mChildren) {
    if (std::strcmp(child->mName.CStr(), name) == 0) return child.get();
  }
  return nullptr;
}

bool TXmlNode::NextChild(TString& name, TXmlNode*& child) {
  if (mChildCursor >= mChildren.size()) return false;
  child = mChildren[mChildCursor++].get();
  name = child->mName;
  return true;
}

TXmlNode* TXmlNode::GetChild(size_t index) const {
  return index < mChildren.size() ? mChildren[index].get() : nullptr;
}

TString TXmlNode::GetAttribute(const char* name, bool* quoted) const {
  for (const auto& attribute : mAttributes) {
    if (std::strcmp(attribute->name.CStr(), name) == 0) {
      if (quoted != nullptr) *quoted = attribute->quoted;
      return attribute->value;
    }
  }
  return TString("");
}

bool TXmlNode::HasAttribute(const char* name) const {
  for (const auto& attribute : mAttributes)
    if (std::strcmp(attribute->name.CStr(), name) == 0) return true;
  return false;
}

bool TXmlNode::NextAttribute(TString& name, TString& value) {
  if (mAttributeCursor >= mAttributes.size()) return false;
  const TXmlAttribute& attribute = *mAttributes[mAttributeCursor++];
  name = attribute.name;
  value = attribute.value;
  return true;
}

TString TXmlNode::ToString() {
  TString out;
  out.Reserve(mSizeHint);
  unsigned position = 0;
  Write(out, position, 0);
  if (position > static_cast<unsigned>(mSizeHint)) mSizeHint = static_cast<int>(position) + 1;
  return out;
}

namespace {

// Builds the text of a subtree, up to the most bytes one string holds.
class Writer {
 public:
  explicit Writer(size_t limit) : mLimit(limit) {}

  bool Full() const { return mFull; }
  const std::string& Text() const { return mText; }

  void Bytes(std::string_view bytes) {
    if (mFull || bytes.size() > mLimit - mText.size()) {
      mFull = true;
      return;
    }
    mText.append(bytes);
  }
  // The escaped form of a text (XmlEscape), escaped in place; a text that
  // does not fit is taken back out.
  void Escaped(const TString& text) {
    if (mFull) return;
    const size_t before = mText.size();
    XmlEscapeAppend(mText, text.CStr());
    if (mText.size() > mLimit) {
      mText.resize(before);
      mFull = true;
    }
  }
  // Indentation stops growing past the reader's deepest nesting, so that
  // the text of a deep tree grows with its nodes, not with the square of
  // its depth.
  void Indent(int blanks) {
    static const std::string kBlanks(4 * (kMaxXmlDepth + 1), ' ');
    const size_t count = std::min(static_cast<size_t>(std::max(blanks, 0)), kBlanks.size());
    Bytes(std::string_view(kBlanks).substr(0, count));
  }

 private:
  size_t mLimit;
  std::string mText;
  bool mFull = false;
};

}  // namespace

bool TXmlNode::Write(TString& out, unsigned& position, int indent) const {
  if (position == TString::kToEnd) position = out.Length();
  // A string holds fewer than 2^31 bytes with its NUL.
  constexpr size_t kMaxStringBytes = static_cast<size_t>(INT32_MAX) - 1;
  if (position > kMaxStringBytes) return false;
  Writer writer(kMaxStringBytes - position);

  // The elements whose closing tag is still to come, with the next child to
  // write; an explicit stack keeps deep trees off the call stack.
  struct Open {
    const TXmlNode* node;
    int indent;
    size_t nextChild;
  };
  auto openTag = [&writer](const TXmlNode* node, int at) {
    writer.Indent(at);
    writer.Bytes("<");
    writer.Bytes(std::string_view(node->mName.CStr(), node->mName.Length()));
    for (const auto& attribute : node->mAttributes) {
      writer.Bytes("\n");
      writer.Indent(at + 4);
      writer.Escaped(attribute->name);
      writer.Bytes("=");
      if (attribute->quoted) writer.Bytes("\"");
      writer.Escaped(attribute->value);
      if (attribute->quoted) writer.Bytes("\"");
    }
    writer.Bytes(">\n");
    if (node->mTextLength > 0) {
      writer.Indent(at);
      writer.Escaped(node->mText);
      writer.Bytes("\n");
    }
  };

  std::vector<Open> stack;
  openTag(this, indent);
  stack.push_back({this, indent, 0});
  while (!stack.empty() && !writer.Full()) {
    Open& top = stack.back();
    if (top.nextChild < top.node->mChildren.size()) {
      const TXmlNode* child = top.node->mChildren[top.nextChild++].get();
      // Past the deepest indentation the indent stays where it is, so that
      // counting it up never overflows either.
      const int childIndent = std::min(top.indent, 4 * static_cast<int>(kMaxXmlDepth)) + 4;
      openTag(child, childIndent);
      stack.push_back({child, childIndent, 0});
      continue;
    }
    writer.Indent(top.indent);
    writer.Bytes("</");
    writer.Escaped(top.node->mName);
    writer.Bytes(">\n");
    stack.pop_back();
  }
  if (writer.Full()) return false;
  const std::string& text = writer.Text();
  out.EnsureCapacity(static_cast<int>(position + text.size() + 1));
  position = out.WriteAt(position, text.data(), static_cast<unsigned>(text.size()), true);
  return true;
}
