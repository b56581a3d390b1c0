#include "core/platform/xml/xmlnode.h"

#include <cstring>
#include <string>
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
  TGetCharFile source(name);
  if (!source.IsOpen()) return false;
  char magic[4] = {};
  size_t got = 0;
  for (; got < sizeof magic; ++got) {
    const int c = source.GetChar();
    if (c < 0) break;
    magic[got] = static_cast<char>(c);
  }
  if (IsZxmlBlock(magic, got)) {
    std::string block;
    if (!source.ReadWhole(block)) return false;
    return LoadZxml(block.data(), block.size());
  }
  source.Rewind();
  XmlParse(this, source);
  return true;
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

class Writer {
 public:
  Writer(TString& out, unsigned& position) : mOut(out), mPosition(position) {}

  void Bytes(const char* bytes, size_t count) {
    mPosition = mOut.WriteAt(mPosition, bytes, static_cast<unsigned>(count), true);
  }
  void Text(const char* text) { Bytes(text, std::strlen(text)); }
  void Text(const TString& text) { Bytes(text.CStr(), text.Length()); }
  void Blanks(int count) {
    static const std::string kBlanks(64, ' ');
    while (count > 0) {
      const int n = count < 64 ? count : 64;
      Bytes(kBlanks.data(), static_cast<size_t>(n));
      count -= n;
    }
  }

 private:
  TString& mOut;
  unsigned& mPosition;
};

}  // namespace

void TXmlNode::Write(TString& out, unsigned& position, int indent) const {
  Writer writer(out, position);
  if (position == TString::kToEnd) position = out.Length();

  // The elements whose closing tag is still to come, with the next child to
  // write; an explicit stack keeps deep trees off the call stack.
  struct Open {
    const TXmlNode* node;
    int indent;
    size_t nextChild;
  };
  auto openTag = [&writer](const TXmlNode* node, int at) {
    writer.Blanks(at);
    writer.Text("<");
    writer.Text(node->mName);
    for (const auto& attribute : node->mAttributes) {
      writer.Text("\n");
      writer.Blanks(at + 4);
      writer.Text(XmlEscape(attribute->name.CStr()));
      writer.Text("=");
      if (attribute->quoted) writer.Text("\"");
      writer.Text(XmlEscape(attribute->value.CStr()));
      if (attribute->quoted) writer.Text("\"");
    }
    writer.Text(">\n");
    if (node->mTextLength > 0) {
      writer.Blanks(at);
      writer.Text(XmlEscape(node->mText.CStr()));
      writer.Text("\n");
    }
  };

  std::vector<Open> stack;
  openTag(this, indent);
  stack.push_back({this, indent, 0});
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.nextChild < top.node->mChildren.size()) {
      const TXmlNode* child = top.node->mChildren[top.nextChild++].get();
      const int childIndent = top.indent + 4;
      openTag(child, childIndent);
      stack.push_back({child, childIndent, 0});
      continue;
    }
    writer.Blanks(top.indent);
    writer.Text("</");
    writer.Text(XmlEscape(top.node->mName.CStr()));
    writer.Text(">\n");
    stack.pop_back();
  }
}
