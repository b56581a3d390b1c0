#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/platform/text/string.h"
#include "core/platform/xml/xmlattribute.h"

// One XML element, and also a whole document: a document is a node without a
// name whose children are the top-level elements. A node owns its subtree.
//
// The reader fills a tree through the four On... operations, which derived
// sinks may override. Loading only appends: loading twice into the same node
// adds a second set of children. Main thread only.
class TXmlNode {
 public:
  TXmlNode();
  explicit TXmlNode(const char* name);
  virtual ~TXmlNode();
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  // The reader's sink.
  virtual TXmlNode* OnAddChild(const TString& name);
  virtual void OnEndChild(const TString& name);
  // Appends a piece of text, with one blank before it when the node already
  // has text. Only the bytes before a NUL count.
  virtual void OnText(const TString& text, int length);
  virtual void OnAttribute(const TString& name, const TString& value, bool quoted);

  // Parses a file (an engine path) into this node's children; a file that
  // begins with "ZXML" is inflated first. False when the file cannot be
  // opened or a compressed document is damaged (logged); the node then gains
  // no children.
  bool LoadFile(const char* name);
  // Parses a NUL-terminated text. A compressed block holds zero bytes in
  // its header, so it is read only through the form with a size.
  bool LoadString(const char* text);
  // Parses `size` bytes, plain XML or a "ZXML" block.
  bool LoadString(const char* data, size_t size);
  // Inflates a "ZXML" block of `size` bytes and parses the result. A
  // truncated or damaged block adds nothing and returns false (logged).
  bool LoadZxml(const void* block, size_t size);

  TXmlNode* AddChild(const char* name);
  // Sets the first attribute of that name, or appends one; either way the
  // value is written quoted.
  void SetAttribute(const char* name, const char* value);

  // The first child of that name (bytes compared, case-sensitive), or null.
  TXmlNode* FindChild(const char* name) const;
  void ResetChildIterator() { mChildCursor = 0; }
  // The child at the cursor with its name, advancing; false at the end.
  bool NextChild(TString& name, TXmlNode*& child);
  size_t GetChildCount() const { return mChildren.size(); }
  TXmlNode* GetChild(size_t index) const;
  bool HasChildren() const { return !mChildren.empty(); }

  // The value of the first attribute of that name (bytes compared), or an
  // empty string; `quoted` is written only when the attribute exists.
  TString GetAttribute(const char* name, bool* quoted = nullptr) const;
  bool HasAttribute(const char* name) const;
  void ResetAttributeIterator() { mAttributeCursor = 0; }
  bool NextAttribute(TString& name, TString& value);
  size_t GetAttributeCount() const { return mAttributes.size(); }

  const TString& GetName() const { return mName; }
  TString GetText() const { return mText; }
  int GetTextLength() const { return mTextLength; }

  // The node and its subtree as XML text, four blanks of indent per level
  // (up to the depth the reader reads); empty when it is too long for one
  // string.
  TString ToString();
  // Writes the subtree's XML text into `out` at `position`, which advances.
  // A text too long for one string is not written: `out` and `position`
  // stay, and the answer is false.
  bool Write(TString& out, unsigned& position, int indent) const;

 private:
  TString mText;
  int mTextLength = 0;
  int mSizeHint = 4096;
  TString mName;
  std::vector<std::unique_ptr<TXmlNode>> mChildren;
  size_t mChildCursor = 0;
  std::vector<std::unique_ptr<TXmlAttribute>> mAttributes;
  size_t mAttributeCursor = 0;
};
