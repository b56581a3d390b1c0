#include "core/platform/xml/xml_parser.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xmlnode.h"
#include "core/platform/xml/xml_escape.h"

namespace {

// Tokens longer than this keep only their first bytes, so that lengths stay
// well inside the int range of the string type even for absurd inputs.
constexpr size_t kMaxTokenLength = 64u << 20;

// Appends a character to a token unless the token is at its limit.
void AppendToToken(std::string& token, const uint8_t* bytes, int count) {
  if (token.size() + static_cast<size_t>(count) <= kMaxTokenLength) {
    token.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  }
}

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDelimiter(int c) { return c == '<' || c == '>' || c == '='; }

bool IsEndOfInput(int length, bool quoted) { return length == 0 && !quoted; }

// A token that stands for markup: written as such, not quoted and not made by
// an entity.
bool IsMarkup(const TString& token, bool quoted, bool entityAtStart, char c) {
  return !quoted && !entityAtStart && token.CharAt(0) == c;
}

bool IsDeclarationOrComment(const TString& name) {
  const char* text = name.CStr();
  return std::strcmp(text, "?xml") == 0 || std::strcmp(text, "!DOCTYPE") == 0 ||
         std::strncmp(text, "!--", 3) == 0;
}

}  // namespace

TString XmlReadToken(TGetChar& source, bool& quoted, int& length, bool& entityAtStart, XmlQuotes quotes) {
  quoted = false;
  length = 0;
  entityAtStart = false;
  // One buffer per thread, reused from token to token.
  thread_local std::string token;
  token.clear();
  if (token.capacity() > (1u << 16)) token.shrink_to_fit();  // let a huge token go
  token.reserve(256);

  uint8_t bytes[4];
  int count = 0;
  int c = source.GetUtf8Char(bytes, count);
  while (c >= 0 && IsSpace(c)) c = source.GetUtf8Char(bytes, count);
  if (c < 0) return TString();

  if (IsDelimiter(c)) {
    token += static_cast<char>(c);
  } else if (c == '"' || (c == '\'' && quotes == XmlQuotes::kDoubleOrSingle)) {
    quoted = true;
    const int closing = c;
    for (c = source.GetUtf8Char(bytes, count); c >= 0 && c != closing;
         c = source.GetUtf8Char(bytes, count)) {
      AppendToToken(token, bytes, count);
    }
  } else {
    AppendToToken(token, bytes, count);
    for (c = source.GetUtf8Char(bytes, count); c >= 0; c = source.GetUtf8Char(bytes, count)) {
      if (IsSpace(c) || IsDelimiter(c)) {
        source.UnGetBuffer(bytes, count);
        // "a/" before ">" is the word "a" and then "/".
        if (c == '>' && token.size() > 1 && token.back() == '/') {
          source.UnGetChar('/');
          token.pop_back();
        }
        break;
      }
      AppendToToken(token, bytes, count);
    }
  }

  const size_t decoded = XmlUnescapeBytes(token.data(), token.size(), &entityAtStart);
  length = static_cast<int>(decoded);
  return TString(token.data(), length);
}

TXmlNode* XmlParseTag(TXmlNode* sink, TGetChar& source, bool& isEndTag) {
  enum class State { kName, kAttributeName, kValue };
  State state = State::kName;
  TXmlNode* child = nullptr;
  bool declaration = false;
  TString pendingName;
  TString lastName;  // the last name read while expecting attributes

  for (;;) {
    bool quoted = false;
    bool entityAtStart = false;
    int length = 0;
    TString token = XmlReadToken(source, quoted, length, entityAtStart,
                                 state == State::kValue ? XmlQuotes::kDoubleOrSingle : XmlQuotes::kDoubleOnly);
    if (IsEndOfInput(length, quoted)) return child;

    if (IsMarkup(token, quoted, entityAtStart, '>') && length == 1) {
      const char first = lastName.CharAt(0);
      if (first == '/' || first == '?' || declaration) {
        sink->OnEndChild(child != nullptr ? child->GetName() : lastName);
        return nullptr;
      }
      return child;
    }

    switch (state) {
      case State::kName:
        if (IsMarkup(token, quoted, entityAtStart, '/')) {
          isEndTag = true;
          sink->OnEndChild(token);
        } else {
          child = sink->OnAddChild(token);
          declaration = IsDeclarationOrComment(token);
        }
        state = State::kAttributeName;
        break;
      case State::kAttributeName:
        if (IsMarkup(token, quoted, entityAtStart, '=') && length == 1) {
          state = State::kValue;
        } else {
          pendingName = token;
          lastName = token;
        }
        break;
      case State::kValue:
        if (child != nullptr) child->OnAttribute(pendingName, token, quoted);
        pendingName = TString();
        state = State::kAttributeName;
        break;
    }
  }
}

namespace {

// The reading loop of XmlParse; with a hook, `positioned` is the source
// itself, read for the offset of each tag.
void ParseContent(TXmlNode* sink, TGetChar& source, const TGetCharString* positioned,
                  const XmlNodeOffsetHook* onNode) {
  // The open elements, innermost last; the sink itself is the outermost.
  std::vector<TXmlNode*> open{sink};
  for (;;) {
    bool quoted = false;
    bool entityAtStart = false;
    int length = 0;
    TString token = XmlReadToken(source, quoted, length, entityAtStart);
    if (IsEndOfInput(length, quoted)) return;

    TXmlNode* current = open.back();
    if (!IsMarkup(token, quoted, entityAtStart, '<')) {
      current->OnText(token, length);
      continue;
    }
    const size_t tagStart = positioned != nullptr ? positioned->Position() - 1 : 0;
    const size_t childrenBefore = current->GetChildCount();
    bool isEndTag = false;
    TXmlNode* child = XmlParseTag(current, source, isEndTag);
    if (onNode != nullptr && current->GetChildCount() > childrenBefore)
      (*onNode)(current->GetChild(current->GetChildCount() - 1), tagStart);
    if (child != nullptr) open.push_back(child);
    if (isEndTag) {
      if (open.size() == 1) return;
      open.pop_back();
    }
  }
}

}  // namespace

void XmlParse(TXmlNode* sink, TGetChar& source) { ParseContent(sink, source, nullptr, nullptr); }

void XmlParse(TXmlNode* sink, TGetCharString& source, const XmlNodeOffsetHook& onNode) {
  ParseContent(sink, source, &source, onNode ? &onNode : nullptr);
}
