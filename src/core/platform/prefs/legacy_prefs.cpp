/*
 * Reads the older XML preferences: DecipherLegacyDocument recovers the inner document, and
 * FindLegacyInstalls lists the install elements in it. Both search the top level first and then
 * one level down. The nodes returned are pointers into the searched document, so it has to outlive
 * them.
 */
#include "core/platform/prefs/legacy_prefs.h"

#include <cstring>

namespace {

std::vector<const TXmlNode*> ChildrenNamed(const TXmlNode& node, const char* name) {
  std::vector<const TXmlNode*> found;
  for (size_t i = 0; i < node.GetChildCount(); ++i) {
    const TXmlNode* child = node.GetChild(i);
    if (std::strcmp(child->GetName().CStr(), name) == 0) found.push_back(child);
  }
  return found;
}

// An element of the document's top level or, failing that, one level down.
const TXmlNode* FindElement(const TXmlNode& document, const char* name) {
  if (const TXmlNode* found = document.FindChild(name)) return found;
  for (size_t i = 0; i < document.GetChildCount(); ++i) {
    if (const TXmlNode* found = document.GetChild(i)->FindChild(name)) return found;
  }
  return nullptr;
}

}  // namespace

int32_t LegacyCheckValue(const TString& text) {
  uint32_t check = 0;
  const char* bytes = text.CStr();
  const unsigned length = text.Length();
  for (unsigned i = 0; i < length; ++i) {
    // A byte from 0x80 up also flips the bits above its own place: 0xE9 at index 1 contributes
    // 0xFFFFE900, not 0xE900.
    const auto widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
    check ^= widened << (8 * (i % 4));
  }
  return static_cast<int32_t>(check);
}

bool DecipherLegacyDocument(const TXmlNode& outer, TCipher& cipher, TXmlNode& inner) {
  const TXmlNode* data1 = FindElement(outer, "data1");
  const TXmlNode* data2 = FindElement(outer, "data2");
  if (data1 == nullptr || data2 == nullptr) return false;
  const TString text = cipher.DecryptString(data1->GetAttribute("data"));
  // Compared before parsing, so a text that deciphered to other bytes is turned down while `inner`
  // is still untouched.
  if (LegacyCheckValue(text) != data2->GetAttribute("data").ToInt()) return false;
  inner.LoadString(text.CStr(), text.Length());
  return true;
}

std::vector<const TXmlNode*> FindLegacyInstalls(const TXmlNode& document) {
  std::vector<const TXmlNode*> installs = ChildrenNamed(document, "install");
  // The search ends at the first child that holds any, so installs under later siblings are not
  // gathered.
  for (size_t i = 0; installs.empty() && i < document.GetChildCount(); ++i) {
    installs = ChildrenNamed(*document.GetChild(i), "install");
  }
  return installs;
}
