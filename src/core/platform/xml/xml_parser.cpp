#include "core/platform/xml/xml_parser.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text/utf.h"
#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xml_encoding.h"
#include "core/platform/xml/xml_escape.h"
#include "core/platform/xml/xmlnode.h"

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

bool IsDeclaration(const TString& name) {
  const char* text = name.CStr();
  return std::strcmp(text, "?xml") == 0 || std::strcmp(text, "!DOCTYPE") == 0;
}

bool StartsWith(const TString& text, const char* prefix) {
  return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}

// The bytes of a string, for the reasons put together here.
std::string StdString(const TString& text) { return std::string(text.CStr(), text.Length()); }

std::string ByteReason(const char* what, unsigned char byte) {
  char text[96];
  std::snprintf(text, sizeof text, what, byte);
  return text;
}

// A byte below 32 that XML text may not hold: all but tab, line feed and
// carriage return.
bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// The two of them that are blanks all the same.
bool IsBlankControl(unsigned char c) { return c == '\v' || c == '\f'; }

std::string ControlCharacterReason(unsigned char c) {
  return ByteReason("a control character (byte 0x%02X); it is read as written", c);
}

// The bytes a file may end with after its content: tools that write C
// strings leave their NUL, DOS tools their end-of-file byte 0x1A.
bool IsEndOfFileMark(unsigned char c) { return c == 0x00 || c == 0x1A; }

std::string BlankControlReason(unsigned char c) {
  return ByteReason(c == '\f' ? "a form feed (byte 0x%02X) is read as a blank"
                              : "a vertical tab (byte 0x%02X) is read as a blank",
                    c);
}

// The offset of the first byte of `text` that is not part of well-formed
// UTF-8, or npos. The string's terminating NUL ends a sequence cut short.
size_t FirstNonUtf8Byte(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  char32_t decoded = 0;
  for (size_t i = 0; i < text.size();) {
    const int length = base::DecodeUtf8(bytes + i, decoded);
    if (length == 0) return i;
    i += static_cast<size_t>(length);
  }
  return std::string::npos;
}

// Whether a "<" at `at` of a quoted text begins what looks like a tag: a
// name, an end tag, a declaration or a comment.
bool BeginsTag(std::string_view text, size_t at) {
  if (at + 1 >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[at + 1]);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '/' || c == '!' ||
         c == '?' || c >= 0x80;
}

// Whether the markup in a quoted text is its author's: every tag in it
// closed by its ">", every element opened in it closed in it, and the text
// not ending in an "=" (a quote that is missing runs to the opening quote
// of another attribute's value, so what it holds ends in "name=").
bool HoldsWholeMarkup(std::string_view text) {
  const size_t last = text.find_last_not_of(" \t\r\n");
  if (last != std::string_view::npos && text[last] == '=') return false;
  std::vector<std::string_view> open;
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (!BeginsTag(text, at)) continue;
    const size_t close = text.find('>', at);
    if (close == std::string_view::npos) return false;
    std::string_view tag = text.substr(at + 1, close - at - 1);
    at = close;
    if (tag.starts_with("!") || tag.starts_with("?")) continue;
    const bool end = tag.starts_with("/");
    if (end) tag.remove_prefix(1);
    const bool empty = tag.ends_with("/");
    const std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    if (end) {
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
    } else if (!empty) {
      open.push_back(name);
    }
  }
  return open.empty();
}

// A token as read: its decoded text and where its bytes stand.
struct Token {
  TString text;
  int length = 0;
  bool quoted = false;
  bool entityAtStart = false;
  bool unclosed = false;      // a quoted token that the end of the input cut
  bool lessThan = false;      // a quoted token holding a "<"
  bool markupInside = false;  // ... that begins what looks like a tag
  bool wholeMarkup = false;   // ... all of it closed in the token (HoldsWholeMarkup)
  size_t start = 0;           // its first byte (the opening quote), with a positioned source
  size_t end = 0;             // just past its last byte, with a positioned source

  bool IsEnd() const { return length == 0 && !quoted; }
  // A single markup character as written (not quoted, not from an entity).
  bool Is(char c) const { return Begins(c) && length == 1; }
  bool Begins(char c) const { return !quoted && !entityAtStart && text.CharAt(0) == c; }
};

// Whether the ">" token `end` closes the comment that begins at `tagStart`
// as written: right after a "--" that is not the opening's own.
bool EndsComment(const Token& previous, const Token& end, size_t tagStart) {
  const std::string_view word(previous.text.CStr(), previous.text.Length());
  return !previous.quoted && word.ends_with("--") && previous.end == end.start &&
         end.start >= tagStart + 6;
}

// Whether the ">" after the token `previous` ends the processing instruction
// `name` (a tag whose name begins with "?") as written: its last word, or
// its name, ends with the "?" of "?>". Only a "?" standing apart would end
// it by the tag rule, so that "<?editor?>" or "<?editor keep?>" would read
// every element after it as its content, and lose them to their readers.
bool EndsInstruction(const TString& name, const Token& previous) {
  const std::string_view word(previous.text.CStr(), previous.text.Length());
  return name.CharAt(0) == '?' && !previous.quoted && word.size() > 1 && word.ends_with('?');
}

// How many kinds of departure there are: the last one's number and one.
constexpr size_t kDepartureKinds = static_cast<size_t>(XmlDeparture::kSecondRoot) + 1;

// One reading of a text. Without an observer it is the plain reader; with
// one (and a source in memory, for the offsets) it also says where the
// text departs from well-formed XML and where it is damaged.
class XmlReader {
 public:
  XmlReader(TGetChar& source, const TGetCharString* positioned, XmlReadObserver* observer,
            const XmlReadRules* rules = nullptr)
      : mSource(source), mPositioned(positioned), mObserver(observer), mRules(rules) {}

  // The next token; in the content of a code element (`quotesAreLetters`)
  // a double quote begins no quoted text.
  Token ReadToken(bool quotesAreLetters = false);
  TXmlNode* ParseTag(TXmlNode* sink, bool& isEndTag, size_t tagStart, TString& endName);
  void ParseContent(TXmlNode* sink);

 private:
  struct Open {
    TXmlNode* node;
    size_t offset;
    bool code = false;  // a code element of the rules: its content is read as written
  };

  bool IsCodeElement(const TXmlNode& node) const {
    if (mRules == nullptr) return false;
    const std::string_view name(node.GetName().CStr(), node.GetName().Length());
    return std::find(mRules->codeElements.begin(), mRules->codeElements.end(), name) !=
           mRules->codeElements.end();
  }

  size_t Offset() const { return mPositioned != nullptr ? mPositioned->Position() : 0; }
  // Whether the text from `offset` on holds only end-of-file marks and
  // blanks, with at least one mark: what follows a document's content when
  // a tool wrote its NUL or 0x1A, said by nobody.
  bool OnlyEndOfFileMarksFrom(size_t offset) const {
    if (mPositioned == nullptr) return false;
    if (!mEndOfFileMarksFrom) {
      // Found once, from the end: where the run of marks and blanks that
      // ends the text begins (past the end without a mark in it).
      const std::string_view text = mPositioned->From(0);
      size_t from = text.size();
      bool mark = false;
      for (; from > 0; --from) {
        const auto byte = static_cast<unsigned char>(text[from - 1]);
        if (IsEndOfFileMark(byte)) {
          mark = true;
        } else if (!IsSpace(byte)) {
          break;
        }
      }
      mEndOfFileMarksFrom = mark ? from : std::string_view::npos;
    }
    return offset >= *mEndOfFileMarksFrom;
  }
  // Tells the observer of the first departure of each kind; `reason`
  // makes its text, only then.
  template <class Reason>
  void Departure(XmlDeparture kind, size_t offset, const Reason& reason) {
    const auto bit = static_cast<size_t>(kind);
    if (mObserver == nullptr || mDeparted.test(bit)) return;
    mDeparted.set(bit);
    mObserver->OnDeparture(kind, offset, reason());
  }
  void Damage(size_t offset, std::string reason) {
    mDamaged = true;
    if (mObserver != nullptr) mObserver->OnDamage(offset, std::move(reason));
  }
  void CheckTokenBytes(const std::string& raw, size_t base);
  // Reads the encoding a "?xml" declaration (its "<" at `tagStart`) names.
  void TakeDeclaration(const TXmlNode& declaration, size_t tagStart);
  // Says how an attribute's value departs (`repeated`: the attribute was
  // given before in the tag).
  void CheckValue(const Token& value, const TXmlNode* child, const TString& attribute,
                  bool repeated, size_t tagStart);
  void CheckEndTag(const std::vector<Open>& open, const TString& endName, size_t tagStart);
  // Reads past a "<!...>" declaration: to its ">", brackets of an
  // internal subset and quotes taken into account.
  void SkipDeclaration(size_t tagStart);

  TGetChar& mSource;
  const TGetCharString* mPositioned;
  XmlReadObserver* mObserver;
  const XmlReadRules* mRules;
  // The single-byte encoding the document is read in (ISO-8859-1 or
  // windows-1252, as declared), whose bytes are characters of their own.
  XmlByteEncoding mEncoding = XmlByteEncoding::kUtf8;
  // Damage was met: elements left open at the end are its doing.
  bool mDamaged = false;
  // Where the end-of-file marks after the content begin (OnlyEndOfFileMarksFrom).
  mutable std::optional<size_t> mEndOfFileMarksFrom;
  // Whether the whole text is UTF-8 (XmlTextIsUtf8), told once: a text may
  // hold any number of declarations.
  std::optional<bool> mWholeTextIsUtf8;
  std::bitset<kDepartureKinds> mDeparted;
};

Token XmlReader::ReadToken(bool quotesAreLetters) {
  Token token;
  // One buffer per thread, reused from token to token.
  thread_local std::string raw;
  raw.clear();
  if (raw.capacity() > (1u << 16)) raw.shrink_to_fit();  // let a huge token go
  raw.reserve(256);

  uint8_t bytes[4];
  int count = 0;
  size_t at = Offset();
  int c = mSource.GetUtf8Char(bytes, count);
  while (c >= 0 && IsSpace(c)) {
    const auto blank = static_cast<unsigned char>(c);
    if (mObserver != nullptr && IsBlankControl(blank))
      Departure(XmlDeparture::kBlankControl, at,
                [&] { return std::string(BlankControlReason(blank)); });
    at = Offset();
    c = mSource.GetUtf8Char(bytes, count);
  }
  token.start = at;
  if (c < 0) return token;

  size_t contentStart = at;
  if (IsDelimiter(c)) {
    // Half the tokens of markup are these: one string each, shared.
    thread_local const TString kDelimiters[] = {TString("<"), TString(">"), TString("=")};
    token.text = kDelimiters[c == '<' ? 0 : c == '>' ? 1 : 2];
    token.length = 1;
    token.end = Offset();
    return token;
  } else if (c == '"' && !quotesAreLetters) {
    token.quoted = true;
    contentStart = Offset();
    for (c = mSource.GetUtf8Char(bytes, count); c >= 0 && c != '"';
         c = mSource.GetUtf8Char(bytes, count)) {
      AppendToToken(raw, bytes, count);
    }
    token.unclosed = c < 0;
  } else {
    AppendToToken(raw, bytes, count);
    for (c = mSource.GetUtf8Char(bytes, count); c >= 0; c = mSource.GetUtf8Char(bytes, count)) {
      if (IsSpace(c) || IsDelimiter(c)) {
        mSource.UnGetBuffer(bytes, count);
        // "a/" before ">" is the word "a" and then "/".
        if (c == '>' && raw.size() > 1 && raw.back() == '/') {
          mSource.UnGetChar('/');
          raw.pop_back();
        }
        break;
      }
      AppendToToken(raw, bytes, count);
    }
  }

  token.end = Offset();
  if (mObserver != nullptr) {
    CheckTokenBytes(raw, contentStart);
    if (token.quoted) {
      for (size_t i = raw.find('<'); i != std::string::npos && !token.markupInside;
           i = raw.find('<', i + 1)) {
        token.lessThan = true;
        token.markupInside = BeginsTag(raw, i);
      }
      token.wholeMarkup = token.markupInside && HoldsWholeMarkup(raw);
    }
  }
  XmlSingleBytesToUtf8(raw, mEncoding);
  const size_t decoded = XmlUnescapeBytes(raw.data(), raw.size(), &token.entityAtStart);
  token.length = static_cast<int>(decoded);
  token.text = TString(raw.data(), token.length);
  return token;
}

void XmlReader::CheckTokenBytes(const std::string& raw, size_t base) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (IsBlankControl(c)) {
      Departure(XmlDeparture::kBlankControl, base + i,
                [&] { return std::string(BlankControlReason(c)); });
    } else if (IsForbiddenControl(c)) {
      if (IsEndOfFileMark(c) && OnlyEndOfFileMarksFrom(base + i)) break;
      Damage(base + i, ControlCharacterReason(c));
      break;
    }
  }
  size_t bad = std::string::npos;
  if (mEncoding == XmlByteEncoding::kUtf8) {
    bad = FirstNonUtf8Byte(raw);
  } else if (mEncoding == XmlByteEncoding::kWindows1252) {
    bad = static_cast<size_t>(
        std::find_if(raw.begin(), raw.end(),
                     [](char c) { return XmlUndefinedIn1252(static_cast<unsigned char>(c)); }) -
        raw.begin());
    if (bad == raw.size()) bad = std::string::npos;
  }
  if (mEncoding != XmlByteEncoding::kUtf8)
    if (const size_t sequence = XmlFirstUtf8Sequence(raw); sequence != std::string::npos)
      Departure(XmlDeparture::kUtf8InSingleBytes, base + sequence,
                [&] { return XmlUtf8ReadAsDeclaredReason(mEncoding); });
  if (bad != std::string_view::npos)
    Departure(XmlDeparture::kNotUtf8, base + bad, [&] {
      const auto byte = static_cast<unsigned char>(raw[bad]);
      return mEncoding == XmlByteEncoding::kWindows1252
                 ? XmlUndefinedIn1252Reason(byte)
                 : ByteReason("a byte that is not UTF-8 text (0x%02X); it is read as written",
                              byte);
    });
  const XmlAmpersandReader ampersands(raw);
  bool bare = false;
  for (size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i)) {
    const XmlAmpersand taken = ampersands.At(i);
    if (taken.kind == XmlAmpersand::Kind::kPlain && !bare) {
      bare = true;
      Departure(XmlDeparture::kBareAmpersand, base + i, [&] {
        return std::string("an '&' that begins no known entity; it is read as written");
      });
    } else if (taken.kind == XmlAmpersand::Kind::kOtherReference ||
               taken.kind == XmlAmpersand::Kind::kNoCharacter) {
      // Three kinds, each named once: a reference that gives nothing, one
      // read as a byte (a hexadecimal one), one read as a character in UTF-8.
      const XmlDeparture kind = taken.kind == XmlAmpersand::Kind::kNoCharacter
                                    ? XmlDeparture::kReferenceToNothing
                                : taken.count == 1 ? XmlDeparture::kHexadecimalReference
                                                   : XmlDeparture::kReferenceAbove255;
      Departure(kind, base + i, [&] {
        const std::string written(raw.substr(i, std::min<size_t>(taken.end - i, 24)));
        char reason[160];
        if (kind == XmlDeparture::kReferenceToNothing) {
          std::snprintf(reason, sizeof reason,
                        "the character reference '%s' names no character; it is left out",
                        written.c_str());
        } else if (kind == XmlDeparture::kHexadecimalReference) {
          std::snprintf(reason, sizeof reason,
                        "the character reference '%s' is read as the byte 0x%02X", written.c_str(),
                        static_cast<unsigned char>(taken.bytes[0]));
        } else {
          std::snprintf(reason, sizeof reason,
                        "the character reference '%s' is read as its character in UTF-8",
                        written.c_str());
        }
        return std::string(reason);
      });
    }
    i = taken.end;
  }
}

void XmlReader::TakeDeclaration(const TXmlNode& declaration, size_t tagStart) {
  if (declaration.GetName() != "?xml") return;
  const TString value = declaration.GetAttribute("encoding");
  const XmlByteEncoding named = XmlEncodingNamed(std::string_view(value.CStr(), value.Length()));
  if (named == XmlByteEncoding::kUtf8) return;
  // Text saved as UTF-8 under a declaration copied from an older file is
  // read as the UTF-8 it is, and the declaration is named as wrong; text
  // with a byte that is not UTF-8 is read as declared.
  if (mPositioned != nullptr && !mWholeTextIsUtf8)
    mWholeTextIsUtf8 = XmlTextIsUtf8(mPositioned->From(0));
  if (mWholeTextIsUtf8.value_or(false)) {
    Departure(XmlDeparture::kUtf8InSingleBytes, tagStart,
              [&] { return XmlUtf8DeclaredReason(named); });
    return;
  }
  if (mEncoding == XmlByteEncoding::kUtf8 && mObserver != nullptr)
    mObserver->OnSingleByteText(Offset(), named);
  mEncoding = named;
}

TXmlNode* XmlReader::ParseTag(TXmlNode* sink, bool& isEndTag, size_t tagStart, TString& endName) {
  enum class State { kName, kAttributeName, kValue };
  State state = State::kName;
  TXmlNode* child = nullptr;
  bool declaration = false;  // a declaration or a comment
  bool comment = false;
  bool cdata = false;  // read as the reader reads it, but already damage
  Token previous;      // the token before the one read
  std::unordered_set<std::string> attributeNames;  // those given a value, when checked
  TString name;
  TString pendingName;
  size_t pendingAt = 0;
  TString lastName;  // the last name read while expecting attributes
  // Attributes of start tags are checked; those of declarations and end
  // tags are the reader's business alone.
  const auto checked = [&] { return mObserver != nullptr && !isEndTag && !declaration && !cdata; };
  const auto valueless = [&](const TString& attribute, size_t at) {
    Departure(XmlDeparture::kValuelessAttribute, at, [&] {
      return std::string("the attribute '" + StdString(attribute) + "' of <" + StdString(name) +
                         "> has no value; it is left out");
    });
  };

  Token token;
  for (;;) {
    if (token.length > 0 || token.quoted) previous = token;
    token = ReadToken();
    if (token.IsEnd()) {
      if (mObserver != nullptr) {
        if (comment) {
          Damage(tagStart, "a comment (<!--) is not closed");
        } else if (isEndTag) {
          Damage(tagStart, "the end tag </" + StdString(endName) + "> is not closed");
        } else if (state == State::kName) {
          Damage(tagStart, "the file ends inside a tag");
        } else {
          Damage(tagStart, "the tag <" + StdString(name) + "> is not closed");
        }
      }
      return child;
    }

    if (token.Is('>')) {
      const char first = lastName.CharAt(0);
      if (comment && mObserver != nullptr && !EndsComment(previous, token, tagStart))
        Departure(XmlDeparture::kCommentEnd, token.start, [&] {
          return std::string(
              "this '>' ends the comment (<!--) before it, without \"--\" before it; what "
              "follows is read as content");
        });
      if (declaration && child != nullptr) TakeDeclaration(*child, tagStart);
      if (checked()) {
        if (state == State::kName) {
          Departure(XmlDeparture::kTagName, tagStart,
                    [&] { return std::string("'<>' names no element; it is left out"); });
        } else if (state == State::kValue) {
          valueless(pendingName, pendingAt);
        } else if (!pendingName.IsEmpty() && !(pendingName == "/") && !(pendingName == "?") &&
                   !EndsInstruction(name, previous)) {
          valueless(pendingName, pendingAt);
        }
      }
      if (first == '/' || first == '?' || declaration || EndsInstruction(name, previous)) {
        sink->OnEndChild(child != nullptr ? child->GetName() : lastName);
        return nullptr;
      }
      if (checked() && child != nullptr && name.CharAt(0) == '?')
        Damage(tagStart, "the processing instruction <" + StdString(name) +
                             "> does not end with \"?>\": what follows is read as its content");
      return child;
    }

    switch (state) {
      case State::kName:
        if (token.Begins('/')) {
          isEndTag = true;
          endName = token.text.Substr(1);
          sink->OnEndChild(token.text);
        } else {
          name = token.text;
          if (mObserver != nullptr) {
            if (token.Is('<') || token.Is('=')) {
              Damage(tagStart, "'<' starts no tag");
            } else if (token.quoted || token.start > tagStart + 1) {
              Departure(XmlDeparture::kTagName, tagStart, [&] {
                return std::string("the tag <" + StdString(name) +
                                   "> has a blank or a quote after its '<'");
              });
            }
            cdata = StartsWith(name, "![CDATA[");
            if (cdata)
              Damage(tagStart,
                     "a CDATA section, which the game's reader reads as an element, not as text");
          }
          const bool markup = !token.quoted && !token.entityAtStart;
          if (markup && StartsWith(name, "!--")) {
            // A comment is a tag like the others: its words up to its first
            // ">" are its attributes.
            child = sink->OnAddChild(name);
            declaration = comment = true;
            state = State::kAttributeName;
            break;
          }
          if (markup && name.CharAt(0) == '!' && !StartsWith(name, "![CDATA[")) {
            if (mObserver != nullptr && !(name == "!DOCTYPE"))
              Departure(XmlDeparture::kTagName, tagStart, [&] {
                return std::string("<" + StdString(name) +
                                   "> is read as a declaration and left out");
              });
            child = sink->OnAddChild(name);
            SkipDeclaration(tagStart);
            sink->OnEndChild(name);
            return nullptr;
          }
          child = sink->OnAddChild(name);
          declaration = IsDeclaration(name);
        }
        state = State::kAttributeName;
        break;
      case State::kAttributeName:
        if (token.Is('=')) {
          if (checked() && pendingName.IsEmpty())
            Departure(XmlDeparture::kEmptyAttributeName, token.start, [&] {
              return std::string("an '=' without an attribute name in <" + StdString(name) + ">");
            });
          state = State::kValue;
          break;
        }
        if (isEndTag && endName.IsEmpty()) endName = token.text;
        if (mObserver != nullptr && token.Is('<') && !comment) {
          Damage(tagStart, isEndTag ? "the end tag </" + StdString(endName) + "> is not closed"
                                    : "the tag <" + StdString(name) + "> is not closed");
        } else if (checked() && !pendingName.IsEmpty() && !(pendingName == "/")) {
          valueless(pendingName, pendingAt);
        }
        pendingName = token.text;
        pendingAt = token.start;
        lastName = token.text;
        break;
      case State::kValue:
        if (checked()) {
          // A set of the names, not a search of the attributes, so that a
          // tag of many attributes costs no more than its length.
          const bool repeated = !attributeNames.insert(StdString(pendingName)).second;
          CheckValue(token, child, pendingName, repeated, tagStart);
        }
        if (child != nullptr) child->OnAttribute(pendingName, token.text, token.quoted);
        pendingName = TString();
        state = State::kAttributeName;
        break;
    }
  }
}

void XmlReader::CheckValue(const Token& value, const TXmlNode* child, const TString& attribute,
                           bool repeated, size_t tagStart) {
  const std::string quoted = "'" + StdString(attribute) + "'";
  if (value.Is('<')) {
    Damage(tagStart, "the tag <" + StdString(child != nullptr ? child->GetName() : TString()) +
                         "> is not closed");
  } else if (value.unclosed) {
    Damage(value.start, "the value of the attribute " + quoted + " is not closed");
  } else if (value.markupInside && !value.wholeMarkup) {
    Damage(value.start, "the value of the attribute " + quoted +
                            " runs over markup: its closing quote is missing");
  } else if (value.markupInside) {
    Departure(XmlDeparture::kMarkupInValue, value.start, [&] {
      return std::string("the value of the attribute " + quoted +
                         " holds markup; it is read as written");
    });
  } else if (value.lessThan) {
    Departure(XmlDeparture::kLessThanInValue, value.start, [&] {
      return std::string("a '<' in the value of the attribute " + quoted +
                         "; it is read as written");
    });
  } else if (value.Begins('\'')) {
    // Only double quotes enclose a value: a single quote is its first
    // letter, and the value ends at the first blank, as bare values do.
    Departure(XmlDeparture::kSingleQuotedValue, value.start, [&] {
      return std::string("the value of the attribute " + quoted +
                         " begins with a single quote, which is read as part of it (only double "
                         "quotes enclose a value)");
    });
  } else if (!value.quoted) {
    Departure(XmlDeparture::kUnquotedValue, value.start, [&] {
      return std::string("the value of the attribute " + quoted +
                         " is not quoted; it is read as written");
    });
  }
  if (repeated)
    Departure(XmlDeparture::kRepeatedAttribute, value.start, [&] {
      return std::string("the attribute " + quoted + " of <" + StdString(child->GetName()) +
                         "> is given again; the first value is read");
    });
}

void XmlReader::CheckEndTag(const std::vector<Open>& open, const TString& endName,
                            size_t tagStart) {
  const TString& innermost = open.back().node->GetName();
  if (endName == innermost) return;
  for (size_t i = 1; i + 1 < open.size(); ++i) {
    if (open[i].node->GetName() == endName) {
      Damage(tagStart, "</" + StdString(endName) + "> closes the <" + StdString(innermost) +
                           "> inside <" + StdString(endName) + ">, which stays open: what follows "
                           "is read inside it");
      return;
    }
  }
  Departure(XmlDeparture::kEndTagName, tagStart, [&] {
    return std::string("</" + StdString(endName) + "> closes <" + StdString(innermost) + ">");
  });
}

void XmlReader::SkipDeclaration(size_t tagStart) {
  int brackets = 0;
  int quote = 0;
  for (int c = mSource.GetChar(); c >= 0; c = mSource.GetChar()) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return;
    }
  }
  Damage(tagStart, "the declaration (<!) is not closed");
}

void XmlReader::ParseContent(TXmlNode* sink) {
  // The open elements, innermost last; the sink itself is the outermost.
  std::vector<Open> open{{sink, 0}};
  bool rootSeen = false;
  for (;;) {
    const Token token = ReadToken(open.back().code);
    if (token.IsEnd()) {
      if (open.size() > 1 && !mDamaged)
        Departure(XmlDeparture::kUnclosedAtEnd, token.start, [&] {
          return std::string("the file ends before <" + StdString(open.back().node->GetName()) +
                             "> is closed; it is read as closed there");
        });
      return;
    }

    TXmlNode* current = open.back().node;
    if (!token.Begins('<')) {
      if (mObserver != nullptr) {
        if (token.quoted && token.unclosed) {
          Damage(token.start, "a double quote in the text is not closed");
        } else if (token.quoted && token.markupInside) {
          Damage(token.start,
                 "a double quote in the text runs over markup to the next double quote");
        }
        const bool byteOrderMark = token.start == 0 && token.text == "\xEF\xBB\xBF";
        if (open.size() == 1 && token.length > 0 && !byteOrderMark &&
            !OnlyEndOfFileMarksFrom(token.start))
          Departure(XmlDeparture::kTextOutsideRoot, token.start, [&] {
            return std::string("text outside the document's element; it is left out");
          });
      }
      current->OnText(token.text, token.length);
      continue;
    }
    const size_t tagStart = token.start;
    const size_t childrenBefore = current->GetChildCount();
    bool isEndTag = false;
    TString endName;
    TXmlNode* child = ParseTag(current, isEndTag, tagStart, endName);
    if (mObserver != nullptr && current->GetChildCount() > childrenBefore) {
      const TXmlNode& added = *current->GetChild(current->GetChildCount() - 1);
      mObserver->OnNode(added, tagStart);
      const char first = added.GetName().CharAt(0);
      if (open.size() == 1 && first != '?' && first != '!') {
        if (rootSeen)
          Departure(XmlDeparture::kSecondRoot, tagStart, [&] {
            return "a second element <" + StdString(added.GetName()) +
                   "> at the top of the document";
          });
        rootSeen = true;
      }
    }
    if (child != nullptr) {
      if (open.size() > kMaxXmlDepth) {
        Damage(tagStart, "<" + StdString(child->GetName()) + "> opens inside " +
                             std::to_string(kMaxXmlDepth) +
                             " open elements, deeper than the reader goes: it stops here");
        return;
      }
      open.push_back({child, tagStart, IsCodeElement(*child)});
      if (mObserver != nullptr) mObserver->OnContent(*child, Offset());
    }
    if (isEndTag) {
      if (open.size() == 1) {
        // The reading ends here: anything after it is not read.
        if (mObserver != nullptr) {
          if (ReadToken().IsEnd()) {
            Departure(XmlDeparture::kStrayEndTag, tagStart, [&] {
              return std::string("</" + StdString(endName) + "> closes no element");
            });
          } else if (rootSeen) {
            Departure(XmlDeparture::kStrayEndTag, tagStart, [&] {
              return std::string(
                  "</" + StdString(endName) +
                  "> closes no element, and the reader stops there: what follows the "
                  "document's element is not read");
            });
          } else {
            Damage(tagStart, "</" + StdString(endName) +
                                 "> closes no element, and the reader stops there: the rest of "
                                 "the file is not read");
          }
        }
        return;
      }
      if (mObserver != nullptr) {
        CheckEndTag(open, endName, tagStart);
        mObserver->OnClose(*open.back().node, tagStart, endName);
      }
      open.pop_back();
    }
  }
}

}  // namespace

TString XmlReadToken(TGetChar& source, bool& quoted, int& length, bool& entityAtStart) {
  Token token = XmlReader(source, nullptr, nullptr).ReadToken();
  quoted = token.quoted;
  length = token.length;
  entityAtStart = token.entityAtStart;
  return token.text;
}

TXmlNode* XmlParseTag(TXmlNode* sink, TGetChar& source, bool& isEndTag) {
  TString endName;
  return XmlReader(source, nullptr, nullptr).ParseTag(sink, isEndTag, 0, endName);
}

void XmlParse(TXmlNode* sink, TGetChar& source) {
  XmlReader(source, nullptr, nullptr).ParseContent(sink);
}

void XmlParse(TXmlNode* sink, TGetCharString& source) {
  XmlReader(source, &source, nullptr).ParseContent(sink);
}

void XmlParse(TXmlNode* sink, TGetCharString& source, XmlReadObserver& observer,
              const XmlReadRules& rules) {
  XmlReader(source, &source, &observer, &rules).ParseContent(sink);
}
