#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/platform/text/string.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xmlnode.h"

// Where something is in a text: line and column (in bytes), both from 1; 0
// when unknown.
struct TXmlPosition {
  int line = 0;
  int column = 0;
};

// A document read by the engine's forgiving XML reader, with the position
// of every element and the first fault of the text's structure as
// FindXmlError finds it (the reader itself passes over such faults), or a
// damaged compressed document. Readers of content files use it to say where
// each element they cannot take is, and where the file is broken; the tree
// is the one TXmlNode::LoadFile builds from the same bytes.
class TXmlLocatedDocument {
 public:
  // Reads a file (an engine path, plain or "ZXML"). False when it cannot be
  // opened, with nothing said; a damaged file is read as far as it goes. A
  // file of more than `maxBytes` bytes is not read: the document is empty,
  // and its fault says so (at no place).
  bool LoadFile(const char* path, size_t maxBytes);
  // Reads `size` bytes of text (plain or "ZXML").
  void LoadText(const char* data, size_t size);

  // The document: a node without a name whose children are the top-level
  // elements, declarations and comments.
  const TXmlNode& Document() const { return mDocument; }
  // The document's first element that is not a declaration or comment, or
  // null.
  const TXmlNode* Root() const;
  // Where the element's "<" is; unknown for nodes not read from the text.
  TXmlPosition PositionOf(const TXmlNode* node) const;

  // The first fault of the structure, and where it is (the column counted
  // in characters); empty when none.
  const TString& FaultReason() const { return mFaultReason; }
  TXmlPosition FaultPosition() const { return mFaultPosition; }
  bool HasFault() const { return !mFaultReason.IsEmpty(); }

  // Whether a node is an element: declarations ("?xml") and comments ("!--")
  // are kept as nodes too.
  static bool IsElement(const TXmlNode* node);

 private:
  // Reads the tree and the places from a file's text, or keeps why there
  // is none.
  void Take(XmlContent content);
  TXmlPosition PositionAt(size_t offset) const;

  TXmlNode mDocument;
  std::unordered_map<const TXmlNode*, size_t> mOffsets;
  std::vector<size_t> mLineStarts;
  TString mFaultReason;
  TXmlPosition mFaultPosition;
};
