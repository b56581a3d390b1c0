// The string library: byte-string functions, pattern matching (find, gfind,
// gsub), string.format with the quoting, boolean and raw-byte options, and
// string.lualex. The library table is also the metatable of the string type,
// so string values answer method calls (s:upper()).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lua/core/ldebug.h"
#include "lua/core/lescape.h"
#include "lua/lauxlib.h"
#include "lua/lib/lformatitem.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/luainterrupt.h"
#include "lua/lualib.h"

namespace {

using lua::hexDigitValue;
using lua::simpleEscapeCharacter;
using lua::lib::CheckInt;
using lua::lib::FormatChar;
using lua::lib::FormatFloat;
using lua::lib::FormatSigned;
using lua::lib::FormatSpec;
using lua::lib::FormatText;
using lua::lib::FormatUnsigned;
using lua::lib::kMaxFormatItem;
using lua::lib::kMaxResultSize;
using lua::lib::NumberToBits32;
using lua::lib::NumberToInt32;
using lua::lib::OptInt;

inline int uchar(char c) {
    return static_cast<unsigned char>(c);
}

// A relative string position: negative counts back from the end.
int64_t PosRelative(int64_t pos, size_t len) {
    return pos >= 0 ? pos : static_cast<int64_t>(len) + pos + 1;
}

int str_len(lua_State* L) {
    size_t l;
    luaL_checklstring(L, 1, &l);
    lua_pushnumber(L, static_cast<lua_Number>(l));
    return 1;
}

int str_sub(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    int64_t start = PosRelative(CheckInt(L, 2), l);
    int64_t end = PosRelative(OptInt(L, 3, -1), l);
    if (start < 1) start = 1;
    if (end > static_cast<int64_t>(l)) end = static_cast<int64_t>(l);
    if (start <= end)
        lua_pushlstring(L, s + start - 1, static_cast<size_t>(end - start + 1));
    else
        lua_pushliteral(L, "");
    return 1;
}

int ToLower(int c) {
    return tolower(c);
}

int ToUpper(int c) {
    return toupper(c);
}

int MapBytes(lua_State* L, int (*convert)(int)) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < l; i++) luaL_putchar(&b, convert(uchar(s[i])));
    luaL_pushresult(&b);
    return 1;
}

int str_lower(lua_State* L) {
    return MapBytes(L, ToLower);
}

int str_upper(lua_State* L) {
    return MapBytes(L, ToUpper);
}

int str_char(lua_State* L) {
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; i++) {
        int c = CheckInt(L, i);
        luaL_argcheck(L, c >= 0 && c <= 255, i, "invalid value");
        luaL_putchar(&b, c);
    }
    luaL_pushresult(&b);
    return 1;
}

int str_rep(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    // The count is read whole, however large: one past the longest string is
    // refused, never cut to what an int holds.
    const lua_Number count = luaL_checknumber(L, 2);
    if (!(count >= 1) || l == 0) {  // NaN gives nothing too
        lua_pushliteral(L, "");
        return 1;
    }
    if (count > static_cast<lua_Number>(kMaxResultSize / l)) return luaL_error(L, "resulting string too large");
    size_t total = l * static_cast<size_t>(count);
    // The copies are assembled in a scratch block owned by the collector, so a
    // failed allocation is the language's own memory error.
    char* out = static_cast<char*>(lua_newuserdata(L, total));
    memcpy(out, s, l);
    for (size_t filled = l; filled < total;) {  // double what is there
        size_t chunk = filled < total - filled ? filled : total - filled;
        memcpy(out + filled, out, chunk);
        filled += chunk;
    }
    lua_pushlstring(L, out, total);
    lua_remove(L, -2);
    return 1;
}

int str_byte(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    int64_t pos = PosRelative(OptInt(L, 2, 1), l);
    if (pos <= 0 || static_cast<size_t>(pos) > l) return 0;
    lua_pushnumber(L, uchar(s[pos - 1]));
    return 1;
}

// Appends one piece of the chunk to the result buffer.
int DumpWriter(lua_State* L, const void* p, size_t sz, void* ud) {
    luaL_addlstring(static_cast<luaL_Buffer*>(ud), static_cast<const char*>(p), sz);
    return 1;
}

int str_dump(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (!lua_dump(L, DumpWriter, &b)) return luaL_error(L, "unable to dump given function");
    luaL_pushresult(&b);
    return 1;
}

// ---------------------------------------------------------------------------
// Pattern matching

constexpr int kMaxCaptures = 32;
// Deepest nesting of the matcher's recursion (one level per repetition item or
// capture being tried); deeper patterns raise "pattern too complex".
constexpr int kMaxMatchDepth = 200;
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";

// The character classes of the items %a %c %d %l %p %s %u %x %z, one bit
// each; %w is alpha or digit.
enum CharClassBit : uint16_t {
    kClassAlpha = 1 << 0,
    kClassCntrl = 1 << 1,
    kClassDigit = 1 << 2,
    kClassLower = 1 << 3,
    kClassPunct = 1 << 4,
    kClassSpace = 1 << 5,
    kClassUpper = 1 << 6,
    kClassXdigit = 1 << 7,
    kClassZero = 1 << 8,
};

// The classes of a byte below 128 as the C library's character tests answer
// them (every locale agrees with the C locale on these bytes).
constexpr uint16_t AsciiClasses(int c) {
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    bool digit = c >= '0' && c <= '9';
    bool graph = c > ' ' && c < 127;
    uint16_t bits = 0;
    if (upper || lower) bits |= kClassAlpha;
    if (c < ' ' || c == 127) bits |= kClassCntrl;
    if (digit) bits |= kClassDigit;
    if (lower) bits |= kClassLower;
    if (graph && !upper && !lower && !digit) bits |= kClassPunct;
    if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= kClassSpace;
    if (upper) bits |= kClassUpper;
    if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= kClassXdigit;
    if (c == 0) bits |= kClassZero;
    return bits;
}

struct AsciiClassTable {
    uint16_t bits[128];
};

constexpr AsciiClassTable MakeAsciiClassTable() {
    AsciiClassTable table{};
    for (int c = 0; c < 128; c++) table.bits[c] = AsciiClasses(c);
    return table;
}

constexpr AsciiClassTable kAsciiClasses = MakeAsciiClassTable();

// Whether a byte of 128 or more is in the class of a lower-case class letter:
// the C library decides, as the current locale classifies such bytes.
bool HighByteInClass(int c, int letter) {
    switch (letter) {
        case 'a': return isalpha(c) != 0;
        case 'c': return iscntrl(c) != 0;
        case 'd': return isdigit(c) != 0;
        case 'l': return islower(c) != 0;
        case 'p': return ispunct(c) != 0;
        case 's': return isspace(c) != 0;
        case 'u': return isupper(c) != 0;
        case 'w': return isalnum(c) != 0;
        case 'x': return isxdigit(c) != 0;
        default: return false;
    }
}

// The class bits of the class letter cl (%a, %d ...) in either case, or 0
// when cl names no class. Class letters are compared in their lower-case form,
// cl | 0x20: besides the upper-case letters no byte maps onto a lower-case
// letter that way.
inline uint16_t ClassMask(int cl) {
    switch (cl | 0x20) {
        case 'a': return kClassAlpha;
        case 'c': return kClassCntrl;
        case 'd': return kClassDigit;
        case 'l': return kClassLower;
        case 'p': return kClassPunct;
        case 's': return kClassSpace;
        case 'u': return kClassUpper;
        case 'w': return kClassAlpha | kClassDigit;
        case 'x': return kClassXdigit;
        case 'z': return kClassZero;
        default: return 0;
    }
}

inline bool IsClassLetter(int cl) {
    return ClassMask(cl) != 0;
}

inline bool IsDecimalDigit(int c) {
    return c >= '0' && c <= '9';
}

// Whether byte c is in the class of mask, whose lower-case letter is letter.
inline bool InClass(int c, uint16_t mask, int letter) {
    return c < 128 ? (kAsciiClasses.bits[c] & mask) != 0 : HighByteInClass(c, letter);
}

// Whether byte c matches the escape %cl: a class (a lower-case letter), its
// complement (the upper-case letter), or else the byte cl itself.
inline bool MatchClass(int c, int cl) {
    uint16_t mask = ClassMask(cl);
    if (mask == 0) return cl == c;
    return InClass(c, mask, cl | 0x20) == ((cl & 0x20) != 0);
}

struct MatchState {
    const char* src_init;  // start of the subject
    const char* src_end;   // end of the subject
    lua_State* L;
    int level;  // captures open or closed so far
    int depth;  // current recursion depth of match
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

void InitMatch(MatchState* ms, lua_State* L, const char* s, size_t len) {
    ms->L = L;
    ms->src_init = s;
    ms->src_end = s + len;
    ms->level = 0;
    ms->depth = 0;
}

int CheckCapture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int CaptureToClose(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Just past the closing `]' of the set that starts at p (its `['), or nullptr
// when the pattern ends first.
const char* ScanSet(const char* p) {
    p++;
    if (*p == '^') p++;
    do {  // look for the closing `]'
        if (*p == '\0') return nullptr;
        if (*(p++) == kEsc && *p != '\0') p++;  // skip escapes such as `%]'
    } while (*p != ']');
    return p + 1;
}

const char* SetEnd(MatchState* ms, const char* p) {
    const char* end = ScanSet(p);
    if (end == nullptr) luaL_error(ms->L, "malformed pattern (missing `]')");
    return end;
}

// The end of the single-character class that starts at p.
inline const char* ClassEnd(MatchState* ms, const char* p) {
    switch (*p) {
        case kEsc:
            if (p[1] == '\0') luaL_error(ms->L, "malformed pattern (ends with `%%')");
            return p + 2;
        case '[':
            return SetEnd(ms, p);
        default:
            return p + 1;
    }
}

// p points at the `[' of a set, ec at its closing `]'.
int MatchBracketClass(int c, const char* p, const char* ec) {
    int sig = 1;
    if (*(p + 1) == '^') {
        sig = 0;
        p++;
    }
    while (++p < ec) {
        if (*p == kEsc) {
            p++;
            if (MatchClass(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

inline bool SingleMatch(int c, const char* p, const char* ep) {
    switch (*p) {
        case '.': return true;
        case kEsc: return MatchClass(c, uchar(*(p + 1)));
        case '[': return MatchBracketClass(c, p, ep - 1) != 0;
        default: return uchar(*p) == c;
    }
}

// When the item at p is a single literal byte that must occur once (a plain
// character or an escaped non-letter, with no `*', `?' or `-' after it), that
// byte; else -1. Never raises: a malformed item answers -1 and is left to the
// matcher.
int RequiredLiteral(const char* p) {
    int c = uchar(*p);
    const char* ep;
    switch (c) {
        case '\0':
        case '(':
        case ')':
        case '.':
        case '[':
            return -1;
        case '$':
            if (p[1] == '\0') return -1;  // the end anchor
            ep = p + 1;
            break;
        case kEsc:
            c = uchar(p[1]);
            if (c == '\0' || c == 'b' || c == 'f' || IsDecimalDigit(c) || IsClassLetter(c)) return -1;
            ep = p + 2;
            break;
        default:
            ep = p + 1;
            break;
    }
    return (*ep == '*' || *ep == '?' || *ep == '-') ? -1 : c;
}

// A single-character class of a pattern, decoded once to test many bytes.
class SingleItem {
public:
    SingleItem() = default;  // matches any byte

    // The item [p, ep): `.', an escape, a set or a literal byte.
    SingleItem(const char* p, const char* ep) : p_(p), ep_(ep) {
        switch (*p) {
            case '.':
                kind_ = Kind::kAny;
                break;
            case kEsc:
                mask_ = ClassMask(uchar(p[1]));
                if (mask_ != 0) {
                    kind_ = Kind::kClass;
                    letter_ = uchar(p[1]) | 0x20;
                    positive_ = (uchar(p[1]) & 0x20) != 0;
                } else {
                    kind_ = Kind::kByte;
                    byte_ = uchar(p[1]);
                }
                break;
            case '[':
                kind_ = Kind::kSet;
                break;
            default:
                kind_ = Kind::kByte;
                byte_ = uchar(*p);
                break;
        }
    }

    // The number of bytes from s on, up to end, that the item matches in a row.
    ptrdiff_t Run(const char* s, const char* end) const {
        const char* q = s;
        switch (kind_) {
            case Kind::kAny:
                q = end;
                break;
            case Kind::kByte:
                while (q < end && uchar(*q) == byte_) q++;
                break;
            case Kind::kClass:
                while (q < end && InClass(uchar(*q), mask_, letter_) == positive_) q++;
                break;
            case Kind::kSet:
                while (q < end && MatchBracketClass(uchar(*q), p_, ep_ - 1)) q++;
                break;
        }
        return q - s;
    }

    // The first position in [s, end) that the item matches, or nullptr.
    const char* Find(const char* s, const char* end) const {
        switch (kind_) {
            case Kind::kAny:
                return s < end ? s : nullptr;
            case Kind::kByte:
                return static_cast<const char*>(memchr(s, byte_, static_cast<size_t>(end - s)));
            case Kind::kClass:
                while (s < end && InClass(uchar(*s), mask_, letter_) != positive_) s++;
                break;
            case Kind::kSet:
                while (s < end && !MatchBracketClass(uchar(*s), p_, ep_ - 1)) s++;
                break;
        }
        return s < end ? s : nullptr;
    }

private:
    enum class Kind : uint8_t { kAny, kByte, kClass, kSet };

    const char* p_ = nullptr;
    const char* ep_ = nullptr;
    Kind kind_ = Kind::kAny;
    bool positive_ = true;  // kClass: false for a complement (%A, %D ...)
    uint16_t mask_ = 0;     // kClass: the class bits
    int letter_ = 0;        // kClass: the lower-case class letter
    int byte_ = 0;          // kByte: the byte matched
};

// The item that every match of the unanchored pattern p must begin with: its
// first item after any opening captures, when that is a single-character
// class or literal with no `*', `?' or `-' after it; else nullptr. Never
// raises: anything unusual, malformed items included, answers nullptr and is
// left to the matcher. *ep receives the end of the item.
const char* FirstRequiredItem(const char* p, const char** ep) {
    int captures = 0;
    while (*p == '(') {
        if (++captures > kMaxCaptures) return nullptr;  // the matcher reports too many captures
        p += (p[1] == ')') ? 2 : 1;
    }
    if (RequiredLiteral(p) >= 0)
        *ep = (*p == kEsc) ? p + 2 : p + 1;
    else if (*p == '[')
        *ep = ScanSet(p);
    else if (*p == kEsc && IsClassLetter(uchar(p[1])))
        *ep = p + 2;
    else
        return nullptr;
    if (*ep == nullptr || **ep == '*' || **ep == '?' || **ep == '-') return nullptr;
    return p;
}

// The start test of a pattern's matches: the positions where a match can begin.
class MatchStart {
public:
    // anchored: the pattern is tried at its starting position only.
    MatchStart(const char* p, bool anchored) {
        const char* ep = nullptr;
        const char* item = anchored ? nullptr : FirstRequiredItem(p, &ep);
        if (item != nullptr) {
            first_ = SingleItem(item, ep);
            has_first_ = true;
        }
    }

    // The first position from s on where a match can begin, or nullptr when
    // none can before end. Without a required first item every position,
    // end included, is a candidate.
    const char* Next(const char* s, const char* end) const {
        return has_first_ ? first_.Find(s, end) : s;
    }

private:
    SingleItem first_;
    bool has_first_ = false;
};

const char* Match(MatchState* ms, const char* s, const char* p);

// Backtracking may run longer than anyone waits (nested `.-' over a long
// subject, or many `?'): each try of a repetition takes a pending
// interrupt request, as a loop of the script would. Every other step of the
// matcher is bounded by the pattern's length or runs once along the subject.
inline void CheckInterrupt(MatchState* ms) {
    if (lua::luaG_pendinginterrupts.load(std::memory_order_relaxed) != 0) [[unlikely]]
        lua_checkinterrupt(ms->L);
}

// Raises "pattern too complex" when a call of Match would: for the shortcuts
// that skip calls the matcher would have made.
void CheckMatchDepth(MatchState* ms) {
    if (ms->depth >= kMaxMatchDepth) luaL_error(ms->L, "pattern too complex");
}

const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
    if (*p == '\0' || *(p + 1) == '\0') luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->src_end || *s != *p) return nullptr;
    int b = *p;
    int e = *(p + 1);
    int cont = 1;
    while (++s < ms->src_end) {
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;  // the subject ends out of balance
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = SingleItem(p, ep).Run(s, ms->src_end);
    const char* rest = ep + 1;
    if (*rest == '\0') {  // nothing follows: the longest run is the match
        CheckMatchDepth(ms);
        return s + i;
    }
    // try the rest with the most repetitions first; when it begins with a
    // literal byte, only where that byte follows
    int next = RequiredLiteral(rest);
    if (next >= 0) {
        CheckMatchDepth(ms);
        for (; i >= 0; i--) {
            if (s + i < ms->src_end && uchar(s[i]) == next) {
                CheckInterrupt(ms);
                const char* res = Match(ms, s + i, rest);
                if (res) return res;
            }
        }
        return nullptr;
    }
    for (; i >= 0; i--) {
        CheckInterrupt(ms);
        const char* res = Match(ms, s + i, rest);
        if (res) return res;
    }
    return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    const char* rest = ep + 1;
    int next = RequiredLiteral(rest);  // the rest can match only before that byte
    if (next >= 0) CheckMatchDepth(ms);
    for (;;) {
        if (next < 0 || (s < ms->src_end && uchar(*s) == next)) {
            CheckInterrupt(ms);
            const char* res = Match(ms, s, rest);
            if (res != nullptr) return res;
        }
        if (s < ms->src_end && SingleMatch(uchar(*s), p, ep))
            s++;  // one more repetition
        else
            return nullptr;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = Match(ms, s, p);
    if (res == nullptr) ms->level--;  // undo the capture
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
    int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = Match(ms, s, p);
    if (res == nullptr) ms->capture[l].len = kCapUnfinished;  // undo the close
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
    l = CheckCapture(ms, l);
    size_t len = static_cast<size_t>(ms->capture[l].len);
    if (static_cast<size_t>(ms->src_end - s) >= len && memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

const char* DoMatch(MatchState* ms, const char* s, const char* p) {
init:  // tail calls of the single-item cases loop here
    switch (*p) {
        case '(':
            if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapPosition);
            return StartCapture(ms, s, p + 1, kCapUnfinished);
        case ')':
            return EndCapture(ms, s, p + 1);
        case kEsc:
            switch (*(p + 1)) {
                case 'b':
                    s = MatchBalance(ms, s, p + 2);
                    if (s == nullptr) return nullptr;
                    p += 4;
                    goto init;
                case 'f': {
                    p += 2;
                    if (*p != '[') luaL_error(ms->L, "missing `[' after `%%f' in pattern");
                    const char* ep = SetEnd(ms, p);
                    char previous = (s == ms->src_init) ? '\0' : *(s - 1);
                    char current = (s < ms->src_end) ? *s : '\0';
                    if (MatchBracketClass(uchar(previous), p, ep - 1) ||
                        !MatchBracketClass(uchar(current), p, ep - 1))
                        return nullptr;
                    p = ep;
                    goto init;
                }
                default:
                    if (IsDecimalDigit(uchar(*(p + 1)))) {  // back reference %1-%9
                        s = MatchCapture(ms, s, uchar(*(p + 1)));
                        if (s == nullptr) return nullptr;
                        p += 2;
                        goto init;
                    }
                    goto dflt;
            }
        case '\0':  // end of pattern
            return s;
        case '$':
            if (*(p + 1) == '\0') return (s == ms->src_end) ? s : nullptr;
            goto dflt;
        default:
        dflt: {
            const char* ep = ClassEnd(ms, p);
            bool m = s < ms->src_end && SingleMatch(uchar(*s), p, ep);
            switch (*ep) {
                case '?': {
                    const char* res;
                    if (m) CheckInterrupt(ms);
                    if (m && (res = Match(ms, s + 1, ep + 1)) != nullptr) return res;
                    p = ep + 1;
                    goto init;
                }
                case '*':
                    return MaxExpand(ms, s, p, ep);
                case '+':
                    return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
                case '-':
                    return MinExpand(ms, s, p, ep);
                default:
                    if (!m) return nullptr;
                    s++;
                    p = ep;
                    goto init;
            }
        }
    }
}

const char* Match(MatchState* ms, const char* s, const char* p) {
    if (++ms->depth > kMaxMatchDepth) luaL_error(ms->L, "pattern too complex");
    const char* res = DoMatch(ms, s, p);
    ms->depth--;
    return res;
}

void PushOneCapture(MatchState* ms, int i) {
    ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kCapPosition)
        lua_pushnumber(ms->L, static_cast<lua_Number>(ms->capture[i].init - ms->src_init + 1));
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

// Pushes the captures, or the whole match [s, e) when the pattern has none
// and s is given. Answers the number of values pushed.
int PushCaptures(MatchState* ms, const char* s, const char* e) {
    luaL_checkstack(ms->L, ms->level, "too many captures");
    if (ms->level == 0 && s) {
        lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        return 1;
    }
    for (int i = 0; i < ms->level; i++) PushOneCapture(ms, i);
    return ms->level;
}

const char* MemFind(const char* s1, size_t l1, const char* s2, size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    const char* end = s1 + (l1 - l2) + 1;
    while (s1 < end) {
        const char* init = static_cast<const char*>(memchr(s1, *s2, static_cast<size_t>(end - s1)));
        if (init == nullptr) return nullptr;
        if (memcmp(init + 1, s2 + 1, l2 - 1) == 0) return init;
        s1 = init + 1;
    }
    return nullptr;
}

int str_find(lua_State* L) {
    size_t l1, l2;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    int64_t init = PosRelative(OptInt(L, 3, 1), l1) - 1;
    luaL_argcheck(L, 0 <= init && static_cast<size_t>(init) <= l1, 3, "out of range");
    if (lua_toboolean(L, 4) || strpbrk(p, kSpecials) == nullptr) {  // plain search
        const char* s2 = MemFind(s + init, l1 - static_cast<size_t>(init), p, l2);
        if (s2) {
            lua_pushnumber(L, static_cast<lua_Number>(s2 - s + 1));
            lua_pushnumber(L, static_cast<lua_Number>(s2 - s + static_cast<ptrdiff_t>(l2)));
            return 2;
        }
    } else {
        MatchState ms;
        int anchor = (*p == '^') ? (p++, 1) : 0;
        const char* s1 = s + init;
        InitMatch(&ms, L, s, l1);
        MatchStart start(p, anchor);
        for (;;) {
            if ((s1 = start.Next(s1, ms.src_end)) == nullptr) break;
            ms.level = 0;
            ms.depth = 0;
            const char* res = Match(&ms, s1, p);
            if (res != nullptr) {
                lua_pushnumber(L, static_cast<lua_Number>(s1 - s + 1));  // start
                lua_pushnumber(L, static_cast<lua_Number>(res - s));     // end
                return PushCaptures(&ms, nullptr, nullptr) + 2;
            }
            if (anchor || s1 >= ms.src_end) break;
            s1++;
        }
    }
    lua_pushnil(L);
    return 1;
}

// The iterator of gfind; upvalues: subject, pattern, position of the next try.
int gfind_aux(lua_State* L) {
    const char* s = lua_tostring(L, lua_upvalueindex(1));
    size_t ls = lua_strlen(L, lua_upvalueindex(1));
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    size_t start = static_cast<size_t>(lua_tonumber(L, lua_upvalueindex(3)));
    if (start > ls) return 0;
    MatchState ms;
    InitMatch(&ms, L, s, ls);
    MatchStart match_start(p, false);  // a leading `^' is a plain character here
    for (const char* src = s + start; src <= ms.src_end; src++) {
        if ((src = match_start.Next(src, ms.src_end)) == nullptr) break;
        ms.level = 0;
        ms.depth = 0;
        const char* e = Match(&ms, src, p);
        if (e != nullptr) {
            size_t newstart = static_cast<size_t>(e - s);
            if (e == src) newstart++;  // empty match: move on at least one position
            lua_pushnumber(L, static_cast<lua_Number>(newstart));
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int str_gfind(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushnumber(L, 0);
    lua_pushcclosure(L, gfind_aux, 3);
    return 1;
}

// A replacement value must be a byte string or a number: a wide string cannot
// go into the byte result.
bool IsByteText(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// Appends n bytes to the buffer: the short runs between and inside the
// replacements go straight into its free space, which costs less than the
// general copy.
inline void AddBytes(luaL_Buffer* b, const char* s, size_t n) {
    if (n <= 2) {
        for (size_t i = 0; i < n; i++) luaL_putchar(b, s[i]);
    } else if (n <= static_cast<size_t>(b->buffer + LUAL_BUFFERSIZE - b->p)) {
        memcpy(b->p, s, n);
        luaL_addsize(b, n);
    } else {
        luaL_addlstring(b, s, n);
    }
}

// The replacement text of gsub (argument 3 when it is no function); `%'
// followed by a digit stands for that capture, followed by any other
// character for that character.
struct ReplacementText {
    const char* text = nullptr;  // nullptr when the replacement is a function
    size_t len = 0;
    bool has_escapes = false;
};

void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, const ReplacementText& r) {
    lua_State* L = ms->L;
    if (r.text != nullptr) {
        if (!r.has_escapes) {
            AddBytes(b, r.text, r.len);
            return;
        }
        const char* news = r.text;
        size_t l = r.len;
        size_t i = 0;
        while (i < l) {
            const void* escape = memchr(news + i, kEsc, l - i);
            size_t run = escape ? static_cast<size_t>(static_cast<const char*>(escape) - (news + i)) : l - i;
            AddBytes(b, news + i, run);
            i += run;
            if (i == l) break;
            i++;  // skip the escape; a final `%' reads the terminating zero
            if (!IsDecimalDigit(uchar(news[i]))) {
                luaL_putchar(b, news[i]);
            } else {
                int level = CheckCapture(ms, uchar(news[i]));
                PushOneCapture(ms, level);
                luaL_addvalue(b);
            }
            i++;
        }
    } else {
        lua_pushvalue(L, 3);
        int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        if (IsByteText(L, -1)) {
            luaL_addvalue(b);
        } else if (lua_type(L, -1) == LUA_TWSTRING) {
            luaL_argerror(L, 3, "string or function expected");
        } else {
            lua_pop(L, 1);  // any other result replaces the match with nothing
        }
    }
}

int str_gsub(lua_State* L) {
    size_t srcl;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    int64_t max_s = (lua_type(L, 4) <= LUA_TNIL) ? static_cast<int64_t>(srcl) + 1 : CheckInt(L, 4);
    int anchor = (*p == '^') ? (p++, 1) : 0;
    int64_t n = 0;
    luaL_argcheck(L, lua_gettop(L) >= 3 && (IsByteText(L, 3) || lua_type(L, 3) == LUA_TFUNCTION), 3,
                  "string or function expected");
    ReplacementText replacement;
    if (lua_type(L, 3) != LUA_TFUNCTION) {
        replacement.text = lua_tostring(L, 3);
        replacement.len = lua_strlen(L, 3);
        replacement.has_escapes = memchr(replacement.text, kEsc, replacement.len) != nullptr;
    }
    MatchState ms;
    InitMatch(&ms, L, src, srcl);
    MatchStart start(p, anchor);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (n < max_s) {
        // the bytes before the next position where a match can begin stay
        const char* next = start.Next(src, ms.src_end);
        if (next == nullptr) break;
        if (next > src) {
            AddBytes(&b, src, static_cast<size_t>(next - src));
            src = next;
        }
        ms.level = 0;
        ms.depth = 0;
        const char* e = Match(&ms, src, p);
        if (e) {
            n++;
            AddReplacement(&ms, &b, src, e, replacement);
        }
        if (e && e > src)  // non-empty match: skip it
            src = e;
        else if (src < ms.src_end)
            luaL_putchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    luaL_addlstring(&b, src, static_cast<size_t>(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushnumber(L, static_cast<lua_Number>(n));
    return 2;
}

// ---------------------------------------------------------------------------
// string.format

constexpr size_t kMaxFormat = 20;  // longest conversion item

void AddQuoted(lua_State* L, luaL_Buffer* b, int arg) {
    size_t l;
    const char* s = luaL_checklstring(L, arg, &l);
    luaL_putchar(b, '"');
    for (; l > 0; l--, s++) {
        switch (*s) {
            case '"':
            case '\\':
            case '\n':
                luaL_putchar(b, '\\');
                luaL_putchar(b, *s);
                break;
            case '\0':
                luaL_addlstring(b, "\\000", 4);
                break;
            default:
                luaL_putchar(b, *s);
                break;
        }
    }
    luaL_putchar(b, '"');
}

// The escape of %Q for control characters 7 to 13, or 0.
char ControlEscape(unsigned c) {
    static const char kEscapes[] = "abtnvfr";
    return (c >= 7 && c <= 13) ? kEscapes[c - 7] : 0;
}

void AddHexQuotedChar(luaL_Buffer* b, unsigned c, bool wide) {
    if (char e = ControlEscape(c)) {
        luaL_putchar(b, '\\');
        luaL_putchar(b, e);
    } else if (c == '"' || c == '\\') {
        luaL_putchar(b, '\\');
        luaL_putchar(b, c);
    } else if (c < 256 && isprint(static_cast<int>(c))) {
        luaL_putchar(b, c);
    } else {
        char hex[8];
        int n = snprintf(hex, sizeof hex, wide ? "\\x%04x" : "\\x%02x", c);
        luaL_addlstring(b, hex, static_cast<size_t>(n));
    }
}

void AddHexQuoted(lua_State* L, luaL_Buffer* b, int arg) {
    if (lua_type(L, arg) == LUA_TWSTRING) {
        size_t l;
        const lua_WChar* ws = luaL_checklwstring(L, arg, &l);
        luaL_putchar(b, 'L');
        luaL_putchar(b, '"');
        for (size_t i = 0; i < l; i++) AddHexQuotedChar(b, ws[i], true);
    } else {
        size_t l;
        const char* s = luaL_checklstring(L, arg, &l);
        luaL_putchar(b, '"');
        for (size_t i = 0; i < l; i++) AddHexQuotedChar(b, static_cast<unsigned char>(s[i]), false);
    }
    luaL_putchar(b, '"');
}

void AddRawLittleEndian(luaL_Buffer* b, uint64_t bits, int size) {
    for (int i = 0; i < size; i++) luaL_putchar(b, static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// %b followed by a kind letter: the argument as raw little-endian bytes.
void AddRawBytes(lua_State* L, luaL_Buffer* b, int arg, char kind) {
    switch (kind) {
        case 'b':
            AddRawLittleEndian(b, NumberToBits32(luaL_checknumber(L, arg)), 1);
            break;
        case 'w':
            AddRawLittleEndian(b, NumberToBits32(luaL_checknumber(L, arg)), 2);
            break;
        case 'd':
            AddRawLittleEndian(b, NumberToBits32(luaL_checknumber(L, arg)), 4);
            break;
        case 'f': {
            lua_Number d = luaL_checknumber(L, arg);
            float f;
            if (d > 3.4028234663852886e38)
                f = HUGE_VALF;
            else if (d < -3.4028234663852886e38)
                f = -HUGE_VALF;
            else
                f = static_cast<float>(d);
            uint32_t bits;
            memcpy(&bits, &f, sizeof bits);
            AddRawLittleEndian(b, bits, 4);
            break;
        }
        case 'F': {
            lua_Number d = luaL_checknumber(L, arg);
            uint64_t bits;
            memcpy(&bits, &d, sizeof bits);
            AddRawLittleEndian(b, bits, 8);
            break;
        }
        default:  // any other kind writes nothing
            break;
    }
}

// Reads the flags, width and precision of the conversion that starts at
// strfrmt (just after its `%') into item; answers the position of the
// conversion letter.
const char* ScanFormat(lua_State* L, const char* strfrmt, FormatSpec* item) {
    const char* p = strfrmt;
    for (;; p++) {
        switch (*p) {
            case '-': item->left = true; continue;
            case '+': item->plus = true; continue;
            case ' ': item->space = true; continue;
            case '#': item->alt = true; continue;
            case '0': item->zero = true; continue;
            default: break;
        }
        break;
    }
    if (isdigit(uchar(*p))) item->width = *p++ - '0';  // width
    if (isdigit(uchar(*p))) item->width = item->width * 10 + (*p++ - '0');  // (two digits at most)
    if (*p == '.') {
        p++;
        item->precision = 0;
        if (isdigit(uchar(*p))) item->precision = *p++ - '0';  // precision
        if (isdigit(uchar(*p))) item->precision = item->precision * 10 + (*p++ - '0');  // (two digits at most)
    }
    if (isdigit(uchar(*p))) luaL_error(L, "invalid format (width or precision too long)");
    size_t speclen = static_cast<size_t>(p - strfrmt);
    if (speclen + 2 > kMaxFormat) luaL_error(L, "invalid format (too long)");
    item->conversion = *p;
    return p;
}

// The result of string.format, gathered in a block on the C stack and handed
// to a luaL_Buffer (whose pieces live on the Lua stack) only when it outgrows
// the block or when a writer needs the buffer itself.
class FormatOutput {
public:
    explicit FormatOutput(lua_State* L) : L_(L) {}

    // Room for one item of at most kMaxFormatItem bytes; Commit takes it.
    char* ItemSpace() {
        if (kBlockSize - used_ < kMaxFormatItem) Flush();
        return block_ + used_;
    }

    void Commit(size_t n) { used_ += n; }

    void Add(const char* s, size_t n) {
        if (n > kBlockSize - used_) {
            Flush();
            if (n > kBlockSize) {
                luaL_addlstring(&buffer_, s, n);
                return;
            }
        }
        memcpy(block_ + used_, s, n);
        used_ += n;
    }

    void AddChar(char c) {
        if (used_ == kBlockSize) Flush();
        block_[used_++] = c;
    }

    // Appends the string at stack index idx as a piece of its own.
    void AddValue(int idx) {
        Flush();
        lua_pushvalue(L_, idx);
        luaL_addvalue(&buffer_);
    }

    // The buffer, for writers that append to it directly; everything added
    // before is in it already.
    luaL_Buffer* Buffer() {
        Flush();
        return &buffer_;
    }

    void PushResult() {
        if (!buffer_started_) {
            lua_pushlstring(L_, block_, used_);
            return;
        }
        Flush();
        luaL_pushresult(&buffer_);
    }

private:
    static constexpr size_t kBlockSize = 2048;

    void Flush() {
        if (!buffer_started_) {
            luaL_buffinit(L_, &buffer_);
            buffer_started_ = true;
        }
        luaL_addlstring(&buffer_, block_, used_);
        used_ = 0;
    }

    lua_State* L_;
    bool buffer_started_ = false;
    size_t used_ = 0;
    luaL_Buffer buffer_;
    char block_[kBlockSize];
};

// Format items read their arguments by index while the buffer keeps its
// pieces on the stack above them: an index past the last argument must report
// the missing value instead of reading a piece.
void CheckArgPresent(lua_State* L, int arg, int top, const char* tname) {
    if (arg <= top) return;
    lua_pushfstring(L, "%s expected, got no value", tname);
    luaL_argerror(L, arg, lua_tostring(L, -1));
}

lua_Number CheckFormatNumber(lua_State* L, int arg, int top) {
    if (arg <= top && lua_type(L, arg) == LUA_TNUMBER) return lua_tonumber(L, arg);
    CheckArgPresent(L, arg, top, "number");
    return luaL_checknumber(L, arg);
}

int str_format(lua_State* L) {
    int top = lua_gettop(L);
    int arg = 1;
    size_t sfl;
    const char* strfrmt = luaL_checklstring(L, arg, &sfl);
    const char* strfrmt_end = strfrmt + sfl;
    FormatOutput out(L);
    while (strfrmt < strfrmt_end) {
        if (*strfrmt != '%') {  // copy the text up to the next item
            const char* next =
                static_cast<const char*>(memchr(strfrmt, '%', static_cast<size_t>(strfrmt_end - strfrmt)));
            if (next == nullptr) next = strfrmt_end;
            out.Add(strfrmt, static_cast<size_t>(next - strfrmt));
            strfrmt = next;
            continue;
        }
        if (*++strfrmt == '%') {
            out.AddChar(*strfrmt++);  // %%
            continue;
        }
        if (isdigit(uchar(*strfrmt)) && *(strfrmt + 1) == '$')
            return luaL_error(L, "obsolete option (d$) to `format'");
        arg++;
        FormatSpec item;
        strfrmt = ScanFormat(L, strfrmt, &item);
        strfrmt++;
        switch (item.conversion) {
            case 'c': {
                lua_Number d = CheckFormatNumber(L, arg, top);
                out.Commit(FormatChar(item, NumberToInt32(d), out.ItemSpace()));
                break;
            }
            case 'd':
            case 'i': {
                lua_Number d = CheckFormatNumber(L, arg, top);
                out.Commit(FormatSigned(item, NumberToInt32(d), out.ItemSpace()));
                break;
            }
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                lua_Number d = CheckFormatNumber(L, arg, top);
                out.Commit(FormatUnsigned(item, NumberToBits32(d), out.ItemSpace()));
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G': {
                double d = CheckFormatNumber(L, arg, top);
                out.Commit(FormatFloat(item, d, out.ItemSpace()));
                break;
            }
            case 'q':
                CheckArgPresent(L, arg, top, "string");
                AddQuoted(L, out.Buffer(), arg);
                break;
            case 'Q':
                CheckArgPresent(L, arg, top, "string");
                AddHexQuoted(L, out.Buffer(), arg);
                break;
            case 'B': {
                CheckArgPresent(L, arg, top, "boolean");
                int t = lua_type(L, arg);
                if (t != LUA_TBOOLEAN && t != LUA_TNIL) luaL_typerror(L, arg, "boolean");
                if (lua_toboolean(L, arg))
                    out.Add("true", 4);
                else
                    out.Add("false", 5);
                break;
            }
            case 'b': {
                char kind = '\0';
                if (strfrmt < strfrmt_end) kind = *strfrmt++;
                if (strchr("bwdfF", kind) != nullptr && kind != '\0') CheckArgPresent(L, arg, top, "number");
                AddRawBytes(L, out.Buffer(), arg, kind);
                break;
            }
            case 's': {
                CheckArgPresent(L, arg, top, "string");
                size_t l;
                const char* s = luaL_checklstring(L, arg, &l);
                if (item.precision < 0 && l >= 100)
                    out.AddValue(arg);  // too long to be formatted: keep the whole string
                else
                    out.Commit(FormatText(item, s, l, out.ItemSpace()));
                break;
            }
            default:
                return luaL_error(L, "invalid option to `format'");
        }
    }
    out.PushResult();
    return 1;
}

// ---------------------------------------------------------------------------
// string.lualex

int str_lualex(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    bool wide = luaL_checknumber(L, 2) != 0;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    auto put = [&](unsigned value) {
        luaL_putchar(&b, value & 0xFF);
        if (wide) luaL_putchar(&b, (value >> 8) & 0xFF);
    };
    size_t i = 0;
    while (i < l) {
        int c = uchar(s[i++]);
        if (c != '\\') {
            put(static_cast<unsigned>(c));
            continue;
        }
        if (i >= l) {  // a backslash as the last byte
            put(0);
            break;
        }
        c = uchar(s[i++]);
        if (int e = simpleEscapeCharacter(c); e >= 0) {
            put(static_cast<unsigned>(e));
        } else if (c == 'x') {
            unsigned value = 0;
            int digits = 0;
            int maxdigits = wide ? 4 : 2;
            while (digits < maxdigits && i < l && hexDigitValue(uchar(s[i])) >= 0) {
                value = value * 16 + static_cast<unsigned>(hexDigitValue(uchar(s[i++])));
                digits++;
            }
            put(digits > 0 ? value : static_cast<unsigned>('x'));
        } else if (isdigit(c)) {
            unsigned value = static_cast<unsigned>(c - '0');
            for (int digits = 1; digits < 3 && i < l && isdigit(uchar(s[i])); digits++)
                value = value * 10 + static_cast<unsigned>(s[i++] - '0');
            put(value & 0xFF);
        } else {
            put(static_cast<unsigned>(c));
        }
    }
    luaL_pushresult(&b);
    return 1;
}

const luaL_reg kStringLib[] = {
    {"len", str_len},
    {"sub", str_sub},
    {"lower", str_lower},
    {"upper", str_upper},
    {"char", str_char},
    {"rep", str_rep},
    {"byte", str_byte},
    {"format", str_format},
    {"dump", str_dump},
    {"find", str_find},
    {"gfind", str_gfind},
    {"gsub", str_gsub},
    {"lualex", str_lualex},
    {nullptr, nullptr},
};

}  // namespace

LUALIB_API int luaopen_string(lua_State* L) {
    luaL_openlib(L, LUA_STRLIBNAME, kStringLib, 0);
    lua_pushvalue(L, -1);
    lua_settypemetatable(L, LUA_TSTRING);
    luaopen_pack(L);
    lua_pop(L, 1);
    return 1;
}
