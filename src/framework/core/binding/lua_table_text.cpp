#include "framework/core/binding/lua_table_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text/number_text.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_values.h"
#include "lua/lua.h"

namespace {

constexpr int kMaxPrecision = 30;

std::string StackString(lua_State* L, int index) {
  const char* text = lua_tostring(L, index);
  if (!text) return {};
  return std::string(text, lua_strlen(L, index));
}

// The words the language keeps for itself: never a key written as a name,
// which would make the text no Lua.
constexpr const char* kReservedWords[] = {
    "and",    "break",    "continue", "do",   "else",  "elseif", "end", "false",
    "for",    "function", "if",       "in",   "local", "nil",    "not", "or",
    "repeat", "return",   "then",     "true", "until", "while"};

}  // namespace

bool IsLuaName(const std::string& key) {
  if (key.empty() || std::isdigit(static_cast<unsigned char>(key[0]))) return false;
  const bool nameCharacters = std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
  return nameCharacters && std::none_of(std::begin(kReservedWords), std::end(kReservedWords),
                                        [&key](const char* word) { return key == word; });
}

namespace {

// A string as the stored form writes it: a quoted literal, in which the
// texts "true" and "false" carry an escape, since the reader takes those
// two, quoted without one, for the booleans (as saves before the stored
// form hold them).
std::string StoredStringText(const std::string& text) {
  if (text == "true") return "\"\\116rue\"";
  if (text == "false") return "\"\\102alse\"";
  return LuaQuoteString(text);
}

// Whether a value of this type has a stored text: what a game keeps as
// data. Functions, threads and userdata (an engine object's proxy) have
// none.
bool HasStoredText(int type) {
  return type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TBOOLEAN || type == LUA_TTABLE;
}

// A quoted Lua string literal that reads back as exactly `text`.
// The long-string form where it is faithful, otherwise the quoted form.
std::string LongQuote(const std::string& text) {
  const bool faithful = text.find("]]") == std::string::npos && text.find('\0') == std::string::npos &&
                        (text.empty() || (text[0] != '\n' && text.back() != ']'));
  return faithful ? "[[" + text + "]]" : LuaQuoteString(text);
}

std::string NumberText(double value, int precision) {
  const float f = static_cast<float>(value);
  if (!std::isfinite(f)) return "0";
  // Whole numbers as their digits (a zero as "0", never "-0"), others to
  // the precision; with a "." whatever the locale, since the text is read
  // back.
  if (f == std::trunc(f))
    return base::PrintfNumberText(f == 0 ? 0.0 : static_cast<double>(f), 'f', 0);
  return base::PrintfNumberText(static_cast<double>(f), 'f',
                                std::clamp(precision, 0, kMaxPrecision));
}

std::string ScalarText(lua_State* L, int index, int precision, bool longStrings) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER: return NumberText(lua_tonumber(L, index), precision);
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    default: {
      const std::string text = StackString(L, index);
      return longStrings ? LongQuote(text) : LuaQuoteString(text);
    }
  }
}

std::string KeyPrefix(lua_State* L, int keyIndex) {
  const std::string key = StackString(L, keyIndex);
  if (IsLuaName(key)) return key;
  // Appended in order rather than "[" + quoted + "]": GCC 12 wrongly reports
  // the insertion at the front of a string as an overlapping copy
  // (-Wrestrict, inlined from std::string::insert).
  std::string bracketed(1, '[');
  bracketed += LuaQuoteString(key);
  bracketed += ']';
  return bracketed;
}

// The string keys an exclude list names (or, inverted, keeps).
using KeyList = std::unordered_set<std::string>;
// The key lists read in one writing, by the Lua table that lists them: a
// list that many tables share (one metrics table for a whole list of them)
// is read once, not once for each table.
using KeyListCache = std::unordered_map<const void*, std::shared_ptr<const KeyList>>;

// Bookkeeping read from a table's "__vlua_metrics" (raw reads).
struct TextOptions {
  bool hasPrecision = false;
  int precision = 0;
  std::string function;
  bool callForm = false;
  bool longStrings = false;
  std::string name;
  std::shared_ptr<const KeyList> exclude;
  bool inverse = false;
};

// The strings of the list at `list`, read once for each list in `cache`.
std::shared_ptr<const KeyList> ReadKeyList(lua_State* L, int list, KeyListCache& cache) {
  std::shared_ptr<const KeyList>& cached = cache[lua_topointer(L, list)];
  if (cached) return cached;
  auto keys = std::make_shared<KeyList>();
  lua_pushnil(L);
  while (lua_next(L, list)) {
    if (lua_type(L, -1) == LUA_TSTRING) keys->insert(StackString(L, -1));
    lua_pop(L, 1);
  }
  cached = std::move(keys);
  return cached;
}

TextOptions ReadOptions(lua_State* L, int table, bool noFilter, KeyListCache& lists) {
  TextOptions options;
  lua_pushstring(L, "__vlua_metrics");
  lua_rawget(L, table);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return options;
  }
  const int metrics = lua_gettop(L);
  auto field = [&](const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, metrics);
    return lua_gettop(L);
  };
  int at = field("__vlua_prec");
  if (lua_type(L, at) == LUA_TNUMBER) {
    const double p = lua_tonumber(L, at);
    options.hasPrecision = true;
    options.precision = std::isfinite(p) ? static_cast<int>(std::clamp(p, 0.0, 1.0 * kMaxPrecision)) : 0;
  }
  lua_pop(L, 1);
  at = field("__vlua_func");
  if (lua_type(L, at) == LUA_TSTRING) options.function = StackString(L, at);
  lua_pop(L, 1);
  at = field("__vlua_stdcall");
  options.callForm = lua_toboolean(L, at);
  lua_pop(L, 1);
  at = field("__vlua_lstr");
  options.longStrings = lua_toboolean(L, at);
  lua_pop(L, 1);
  at = field("__vlua_name");
  if (lua_type(L, at) == LUA_TSTRING) options.name = StackString(L, at);
  lua_pop(L, 1);
  if (!noFilter) {
    at = field("__vlua_exclude");
    if (lua_istable(L, at)) options.exclude = ReadKeyList(L, at, lists);
    lua_pop(L, 1);
    at = field("__vlua_inverse");
    options.inverse = lua_toboolean(L, at);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return options;
}

// One table open in the writer's walk: where it lies on the stack and how
// its pairs are written.
struct OpenLevel {
  int table = 0;
  const void* identity = nullptr;
  bool pretty = false;
  bool callForm = false;
  bool longStrings = false;
  bool function = false;  // written as the argument of a function
  bool inverse = false;
  int depth = 0;
  int precision = 0;
  // The next number key of the sequence from 1 (the stored form): the
  // reader numbers a value written without its key by its place, so only
  // a key that is the next of that sequence goes without.
  double nextIndex = 1;
  std::shared_ptr<const KeyList> exclude;
};

// Writes a table and the tables inside it with a work stack of its own, not
// by native recursion, so that a table nested however deep is written
// whole: each level open in the walk holds its table and current key on the
// Lua stack, which grows as far as memory allows. The text is bounded: a
// table held at many places is written at each (one held twice at every
// level doubles its text with each level), so the writer gives up once its
// text, or the pairs it has passed over, outgrow the bound it was given.
class TableWriter {
 public:
  // `stored`: the stored form (LuaValueToStoredText) in place of the shown.
  TableWriter(lua_State* L, bool noFilter, size_t maxBytes, bool stored = false)
      : mL(L), mNoFilter(noFilter), mStored(stored), mMaxBytes(maxBytes), mPairsLeft(maxBytes) {}

  // Writes the table on top of the stack; false when the text would be
  // longer than the bound, with the stack left for the caller to reset.
  bool Write(const std::string& name, bool pretty, int depth, int precision) {
    lua_State* L = mL;
    Open(name, pretty, depth, precision);
    while (!mLevels.empty()) {
      if (mOut.size() > mMaxBytes) return false;
      OpenLevel& level = mLevels.back();
      if (!lua_next(L, level.table)) {
        Close(level);
        mLevels.pop_back();
        if (!mLevels.empty()) lua_pop(L, 1);  // the nested table, its key below it
        continue;
      }
      if (mPairsLeft == 0) return false;
      --mPairsLeft;
      // The key at -2, the value at -1.
      if (IsFilteredOut(level) || !Nested(level)) lua_pop(L, 1);
    }
    return mOut.size() <= mMaxBytes;
  }

  std::string Take() { return std::move(mOut); }
  const StoredTextLeftOut& LeftOut() const { return mLeftOut; }

 private:
  // Writes the header of the table on top of the stack and opens it.
  void Open(const std::string& givenName, bool pretty, int depth, int precision) {
    lua_State* L = mL;
    const int table = lua_gettop(L);
    TextOptions options = ReadOptions(L, table, mNoFilter, mKeyLists);
    if (mStored) {
      // Data alone: every number whole, every string a quoted literal that
      // the reader takes, and no function or call around it; only the keys
      // the bookkeeping leaves out stay out.
      options.hasPrecision = false;
      options.function.clear();
      options.callForm = false;
      options.longStrings = false;
      options.name.clear();
    }
    if (options.hasPrecision) precision = options.precision;
    const std::string& name = givenName.empty() ? options.name : givenName;
    if (pretty) mOut.append(static_cast<size_t>(depth), '\t');
    if (!options.function.empty()) {
      mOut += options.function;
    } else if (!name.empty()) {
      mOut += name;
      mOut += pretty ? " = " : "=";
    }
    mOut += options.callForm ? "(" : "{";
    if (pretty && !options.callForm) mOut += "\n";

    OpenLevel level;
    level.table = table;
    level.identity = lua_topointer(L, table);
    level.pretty = pretty;
    level.callForm = options.callForm;
    level.longStrings = options.longStrings;
    level.function = !options.function.empty();
    level.inverse = options.inverse;
    level.depth = depth;
    level.precision = precision;
    level.exclude = std::move(options.exclude);
    ++mPath[level.identity];
    mLevels.push_back(std::move(level));
    lua_pushnil(L);  // the first key
  }

  void Close(const OpenLevel& level) {
    if (level.callForm) {
      if (!mOut.empty() && mOut.back() == ',') mOut.pop_back();
      mOut += ")";
    } else {
      if (level.pretty) mOut.append(static_cast<size_t>(level.depth), '\t');
      mOut += "}";
    }
    if (level.depth > 0) {
      mOut += ",";
      if (level.pretty) mOut += "\n";
    } else if (level.function) {
      mOut += ";";
    }
    --mPath[level.identity];
  }

  // Whether the exclude list (or, inverted, the include list) leaves the
  // pair out; number keys are never filtered.
  bool IsFilteredOut(const OpenLevel& level) const {
    if (mNoFilter || !level.exclude || level.exclude->empty() || lua_type(mL, -2) == LUA_TNUMBER)
      return false;
    const bool listed = level.exclude->count(StackString(mL, -2)) != 0;
    return listed != level.inverse;
  }

  // The key of the pair as written before its "=": empty where the reader
  // numbers the value by its place. The shown form writes no number key
  // (a reader renumbers its values by position); the stored form leaves
  // out only the next key of the sequence from 1 and writes any other
  // ("[5]="), so that every key reads back as it was. Called once for each
  // pair written.
  std::string KeyText(OpenLevel& level) {
    lua_State* L = mL;
    if (mStored && lua_type(L, -2) == LUA_TBOOLEAN)
      return lua_toboolean(L, -2) ? "[true]" : "[false]";
    if (lua_type(L, -2) != LUA_TNUMBER) return KeyPrefix(L, -2);
    if (!mStored) return std::string();
    const double key = lua_tonumber(L, -2);
    if (key == level.nextIndex) {
      ++level.nextIndex;
      return std::string();
    }
    std::string bracketed(1, '[');
    bracketed += base::RoundTripNumberText(key);
    bracketed += ']';
    return bracketed;
  }

  // Whether the stored form keeps the pair (key at -2, value at -1): one
  // whose key or value has no stored text is left out and noted, so that
  // the table read back keeps what it holds there rather than an empty
  // string (or every such key collapsed into one).
  bool StoredKeeps() {
    lua_State* L = mL;
    const int keyType = lua_type(L, -2);
    const int valueType = lua_type(L, -1);
    if (keyType != LUA_TNUMBER && keyType != LUA_TSTRING && keyType != LUA_TBOOLEAN) {
      NoteLeftOut(std::string("a key that is a ") + lua_typename(L, keyType));
      return false;
    }
    if (HasStoredText(valueType)) return true;
    NoteLeftOut(std::string(", a ") + lua_typename(L, valueType), true);
    return false;
  }

  // Counts a pair the stored form leaves out (key at -2) and describes the
  // first: `what`, after its key when `afterKey`.
  void NoteLeftOut(const std::string& what, bool afterKey = false) {
    if (mLeftOut.count++ > 0) return;
    lua_State* L = mL;
    mLeftOut.first.clear();
    if (afterKey) {
      if (lua_type(L, -2) == LUA_TNUMBER) {
        mLeftOut.first = "[" + base::RoundTripNumberText(lua_tonumber(L, -2)) + "]";
      } else if (lua_type(L, -2) == LUA_TBOOLEAN) {
        mLeftOut.first = lua_toboolean(L, -2) ? "[true]" : "[false]";
      } else {
        mLeftOut.first = LuaQuoteString(StackString(L, -2).substr(0, 64));
      }
    }
    mLeftOut.first += what;
  }

  // Writes the pair, or opens its value when that is a table to write;
  // false when the value is done with and is to be popped.
  bool Nested(OpenLevel& level) {
    lua_State* L = mL;
    if (mStored && !StoredKeeps()) return false;
    const bool numberKey = lua_type(L, -2) == LUA_TNUMBER;
    if (lua_istable(L, -1)) {
      if (!numberKey && StackString(L, -2) == "__vlua_metrics") return false;
      const auto onPath = mPath.find(lua_topointer(L, -1));
      if (onPath != mPath.end() && onPath->second > 0) {
        // A table inside itself: written once, where it opens.
        if (mStored) NoteLeftOut(", the table that holds it", true);
        return false;
      }
      const std::string childName = KeyText(level);
      // `level` is not used past this point: opening may move it.
      Open(childName, level.pretty && !level.callForm, level.depth + 1, level.precision);
      return true;
    }
    if (level.callForm) {
      if (!numberKey) return false;
      if (lua_type(L, -1) == LUA_TSTRING) {
        const std::string text = StackString(L, -1);
        // A string is a piece of Lua code by design; "#" marks a literal.
        if (!text.empty() && text[0] == '#') {
          mOut += LuaQuoteString(text.substr(1));
        } else {
          mOut += text;
        }
      } else {
        mOut += ScalarText(L, -1, level.precision, level.longStrings);
      }
      mOut += ",";
      return false;
    }
    std::string scalar;
    if (mStored && lua_type(L, -1) == LUA_TNUMBER) {
      scalar = base::RoundTripNumberText(lua_tonumber(L, -1));
    } else if (mStored && lua_type(L, -1) == LUA_TSTRING) {
      scalar = StoredStringText(StackString(L, -1));
    } else {
      scalar = ScalarText(L, -1, level.precision, level.longStrings);
    }
    const std::string key = KeyText(level);
    if (!key.empty()) scalar = key + "=" + scalar;
    if (level.pretty) {
      mOut.append(static_cast<size_t>(level.depth) + 1, '\t');
      mOut += scalar;
      mOut += ",\n";
    } else {
      mOut += scalar;
      mOut += ",";
    }
    return false;
  }

  lua_State* mL;
  bool mNoFilter;
  bool mStored;
  size_t mMaxBytes;
  size_t mPairsLeft;  // pairs the writer may still pass over
  std::string mOut;
  std::vector<OpenLevel> mLevels;
  // How many times each table met is being written (0 or 1): the cycle
  // guard. Kept for tables written before, so that a table held at many
  // places costs no new entry each time.
  std::unordered_map<const void*, uint32_t> mPath;
  KeyListCache mKeyLists;
  StoredTextLeftOut mLeftOut;  // pairs the stored form left out
};

// --- reader -------------------------------------------------------------

// The key a value, or a table being read, goes under.
struct TextKey {
  enum class Kind {
    kPlace,   // none written: the next number of its table's sequence
    kString,  // a name or a quoted key
    kNumber,  // a number in brackets ("[5]=")
    kTrue,    // "[true]="
    kFalse,   // "[false]="
    kNone,    // a bracketed key that is no number: the value is not stored
  };
  Kind kind = Kind::kPlace;
  std::string name;
  double number = 0;
};

struct OpenTable {
  TextKey key;         // its key in the table around it (its place, once taken)
  double counter = 1;  // the next place of its own sequence
};

// Reads a number token. A whole number (no point, no exponent) reads
// exactly. A token with an exponent was written by the stored form, which
// writes every other number so, with the digits that read back as the same
// number: it reads whole too, a decimal past the range as an infinity (as
// Lua reads it). Any other, a fraction such as "83.12" (as the shown form
// and the saves made before the stored form wrote it), reads at single
// precision, as such saves always read. False for a token that is no plain
// decimal (no hexadecimal, no "inf" or "nan").
bool ReadNumber(const std::string& token, double* value) {
  if (token.empty() || token[0] == '+') return false;  // Lua has no plus sign
  if (token.find_first_of("eE") != std::string::npos)
    return base::ReadNumberText(token, *value) != 0;
  if (token.find('.') == std::string::npos)
    return base::ReadNumberText(token, *value) != 0 && std::isfinite(*value);
  float single = 0;
  if (base::ReadNumberText(token, single) == 0 || !std::isfinite(single)) return false;
  *value = single;
  return true;
}

// Reads an escape after a backslash inside quotes; advances `i` past it.
void ReadEscape(const char* text, size_t length, size_t* i, std::string* token) {
  if (*i >= length) return;
  const char c = text[*i];
  switch (c) {
    case 'n': *token += '\n'; ++*i; return;
    case 'r': *token += '\r'; ++*i; return;
    case 't': *token += '\t'; ++*i; return;
    case 'a': *token += '\a'; ++*i; return;
    case 'b': *token += '\b'; ++*i; return;
    case 'f': *token += '\f'; ++*i; return;
    case 'v': *token += '\v'; ++*i; return;
    default: break;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    int code = 0;
    for (int n = 0; n < 3 && *i < length && std::isdigit(static_cast<unsigned char>(text[*i])); ++n)
      code = code * 10 + (text[(*i)++] - '0');
    *token += static_cast<char>(code & 0xFF);
    return;
  }
  *token += c;
  ++*i;
}

}  // namespace

TString LuaValueToDisplayText(lua_State* L, int precision, bool longStrings, bool* keyIsNumber) {
  if (!L || lua_gettop(L) < 2) return TString();
  const bool numberKey = lua_type(L, -2) == LUA_TNUMBER;
  if (keyIsNumber) *keyIsNumber = numberKey;
  std::string text = ScalarText(L, -1, precision, longStrings);
  if (!numberKey) text = KeyPrefix(L, -2) + "=" + text;
  return TString(text.c_str());
}

bool LuaValueToBoundedText(lua_State* L, const TString& name, bool pretty, bool noFilter,
                           int depth, int precision, size_t maxBytes, TString* text) {
  *text = TString();
  if (!L || lua_gettop(L) < 1 || !lua_istable(L, -1)) return true;
  if (!lua_checkstack(L, 8)) return true;
  const int top = lua_gettop(L);
  TableWriter writer(L, noFilter, maxBytes);
  const bool whole = writer.Write(name.CStr(), pretty, depth, precision);
  lua_settop(L, top);
  if (!whole) return false;
  const std::string written = writer.Take();
  *text = TString(written.data(), static_cast<int>(written.size()));
  return true;
}

bool LuaValueToStoredText(lua_State* L, size_t maxBytes, TString* text,
                          StoredTextLeftOut* leftOut) {
  *text = TString();
  if (leftOut) *leftOut = StoredTextLeftOut();
  if (!L || lua_gettop(L) < 1 || !lua_istable(L, -1)) return true;
  if (!lua_checkstack(L, 8)) return true;
  const int top = lua_gettop(L);
  TableWriter writer(L, false, maxBytes, true);
  const bool whole = writer.Write(std::string(), false, 0, 0);
  lua_settop(L, top);
  if (!whole) return false;
  if (leftOut) *leftOut = writer.LeftOut();
  const std::string written = writer.Take();
  *text = TString(written.data(), static_cast<int>(written.size()));
  return true;
}

TString LuaValueToText(lua_State* L, const TString& name, bool pretty, bool noFilter, int depth,
                       int precision) {
  TString text;
  if (!LuaValueToBoundedText(L, name, pretty, noFilter, depth, precision, kMaxTableTextBytes, &text)) {
    Log("A table's text is not made: it is too long (more than %zu bytes)", kMaxTableTextBytes);
  }
  return text;
}

bool LuaTextToTable(lua_State* L, const TString& text) {
  return LuaTextToTable(L, text.CStr(), text.Length());
}

bool LuaTextToTable(lua_State* L, const char* text, size_t length) {
  if (!L) return false;
  const int top = lua_gettop(L);
  if (!lua_checkstack(L, 4)) return false;
  lua_newtable(L);
  std::vector<OpenTable> open(1);

  size_t i = 0;
  if (const void* brace = std::memchr(text, '{', length)) {
    i = static_cast<size_t>(static_cast<const char*>(brace) - text) + 1;
  }
  std::string token;
  TextKey pendingKey;
  bool inQuotes = false;
  bool quoted = false;
  bool escaped = false;     // the quoted token holds an escape
  bool bracketKey = false;  // the token is a [...] key in the making
  bool rejected = false;

  // The key of the next value in `into`: the pending one, or its next place.
  auto takeKey = [&](OpenTable& into) {
    TextKey key = std::move(pendingKey);
    pendingKey = TextKey();
    if (key.kind == TextKey::Kind::kPlace) key.number = into.counter++;
    return key;
  };
  // Pushes a key taken by takeKey; false (nothing pushed) for none.
  auto pushKey = [&](const TextKey& key) {
    switch (key.kind) {
      case TextKey::Kind::kString:
        lua_pushlstring(L, key.name.data(), key.name.size());
        return true;
      case TextKey::Kind::kPlace:
      case TextKey::Kind::kNumber: lua_pushnumber(L, key.number); return true;
      case TextKey::Kind::kTrue:
      case TextKey::Kind::kFalse: lua_pushboolean(L, key.kind == TextKey::Kind::kTrue); return true;
      case TextKey::Kind::kNone: return false;
    }
    return false;
  };

  while (i < length && !open.empty() && !rejected) {
    const char c = text[i++];
    if (c == '"') {
      inQuotes = !inQuotes;
      quoted = true;
      continue;
    }
    if (inQuotes) {
      if (c == '\\') {
        escaped = true;
        ReadEscape(text, length, &i, &token);
      } else {
        token += c;
      }
      continue;
    }
    switch (c) {
      case '{': {
        OpenTable child;
        child.key = takeKey(open.back());
        token.clear();
        quoted = false;
        escaped = false;
        bracketKey = false;
        open.push_back(std::move(child));
        lua_newtable(L);
        break;
      }
      case '[':
        if (token.empty() && !quoted) {
          bracketKey = true;
        } else {
          token += c;
        }
        break;
      case ']':
        if (!bracketKey) token += c;
        break;
      case '=':
        if (quoted && !bracketKey) {
          rejected = true;
          break;
        }
        pendingKey = TextKey();
        if (bracketKey && !quoted && (token == "true" || token == "false")) {
          pendingKey.kind = token == "true" ? TextKey::Kind::kTrue : TextKey::Kind::kFalse;
        } else if (bracketKey && !quoted) {
          // A number key: "[5]=". One that is no number stores nothing.
          double number = 0;
          const bool isNumber = !token.empty() && ReadNumber(token, &number) && !std::isnan(number);
          pendingKey.kind = isNumber ? TextKey::Kind::kNumber : TextKey::Kind::kNone;
          pendingKey.number = number;
        } else {
          pendingKey.kind = TextKey::Kind::kString;
          pendingKey.name = token;
        }
        token.clear();
        quoted = false;
        escaped = false;
        bracketKey = false;
        break;
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        break;
      case ',':
      case '}': {
        if (!token.empty() || quoted) {
          // "true" and "false", quoted or not, are the booleans; a quoted
          // one with an escape is the string (the stored form's).
          const bool isBool = (token == "true" || token == "false") && !escaped;
          double number = 0;
          const bool isValue =
              isBool || quoted ||
              ((std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-') &&
               ReadNumber(token, &number));
          if (isValue) {
            const TextKey key = takeKey(open.back());
            if (pushKey(key)) {
              if (isBool) {
                lua_pushboolean(L, token == "true");
              } else if (quoted) {
                lua_pushlstring(L, token.data(), token.size());
              } else {
                lua_pushnumber(L, number);
              }
              lua_settable(L, -3);
            }
          }
        }
        token.clear();
        pendingKey = TextKey();
        quoted = false;
        escaped = false;
        bracketKey = false;
        if (c == '}') {
          const OpenTable closed = std::move(open.back());
          open.pop_back();
          if (!open.empty()) {
            if (pushKey(closed.key)) {
              lua_insert(L, -2);
              lua_settable(L, -3);
            } else {
              lua_pop(L, 1);
            }
          }
        }
        break;
      }
      default:
        token += c;
    }
  }
  if (rejected || !open.empty()) {
    lua_settop(L, top);
    return false;
  }
  return true;
}
