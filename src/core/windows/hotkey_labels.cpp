#include "core/windows/hotkey_labels.h"

#include <algorithm>
#include <cctype>


namespace {

constexpr unsigned char kFirstMultiByteLead = 192;

int LowerAscii(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// The byte length of the UTF-8 sequence that the lead byte announces.
unsigned LeadLength(unsigned char lead) {
  if (lead >= 240) return 4;
  if (lead >= 224) return 3;
  if (lead >= 192) return 2;
  return 1;
}

}  // namespace

TStrippedLabel StripKeyFromLabel(const TString& label) {
  const int at = label.FindChar('&');
  if (at < 0) return {label, TString()};
  const unsigned position = static_cast<unsigned>(at);
  TString stripped = label.Substr(0, position) + label.Substr(position + 1);
  const unsigned char next = static_cast<unsigned char>(label.CharAt(position + 1));
  TString key;
  if (next != 0 && next < kFirstMultiByteLead) key = TString("@") + static_cast<char>(next);
  return {stripped, key};
}

TString TagHotKey(const TString& hotKeyLabel, const TString& text) {
  const unsigned labelLength = hotKeyLabel.Length();
  if (labelLength == 0) return text;
  const int wanted = LowerAscii(hotKeyLabel.CharAt(labelLength - 1));
  const unsigned textLength = text.Length();
  for (unsigned i = 0; i < textLength; ++i) {
    if (LowerAscii(text.CharAt(i)) != wanted) continue;
    // As many bytes as the label's first character takes, but never past the
    // end of the text.
    const unsigned count = std::min(LeadLength(static_cast<unsigned char>(hotKeyLabel.CharAt(0))), textLength - i);
    return text.Substr(0, i) + "<u>" + text.Substr(i, count) + "</u>" + text.Substr(i + count);
  }
  return text;
}
