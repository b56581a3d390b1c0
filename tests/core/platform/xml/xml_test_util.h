/*
 * Turns a node tree into one line of text by a depth-first walk, and parses a text straight into
 * that form, so a test can compare a whole parse with one literal. Dumping resets and runs the
 * node's own attribute iterator, so it must not be called inside another attribute walk over the
 * same node.
 */
#pragma once

#include <string>

#include "core/platform/xml/xmlnode.h"

// A compact one-line picture of a tree, for comparing parse results:
// name{attr=value,attr="quoted value"}'text'(child child ...)
inline std::string DumpXml(const TXmlNode& node) {
  std::string out = node.GetName().CStr();
  auto& mutableNode = const_cast<TXmlNode&>(node);
  mutableNode.ResetAttributeIterator();
  TString name, value;
  bool first = true;
  while (mutableNode.NextAttribute(name, value)) {
    out += first ? "{" : ",";
    first = false;
    bool quoted = false;
    // The lookup goes by name and finds the first match, so a repeated name shows the first one's
    // quoting.
    node.GetAttribute(name.CStr(), &quoted);
    out += std::string(name.CStr()) + "=" + (quoted ? "\"" : "") + value.CStr() + (quoted ? "\"" : "");
  }
  if (!first) out += "}";
  if (node.GetTextLength() > 0) out += std::string("'") + node.GetText().CStr() + "'";
  if (node.HasChildren()) {
    out += "(";
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
      if (i > 0) out += " ";
      out += DumpXml(*node.GetChild(i));
    }
    out += ")";
  }
  return out;
}

inline std::string ParseAndDump(const std::string& text) {
  TXmlNode document;
  document.LoadString(text.data(), text.size());
  return DumpXml(document);
}
