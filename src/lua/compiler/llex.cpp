// Lexical analyser of the script language.
#include "lua/compiler/llex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/text/utf16_text.h"
#include "lua/core/ldo.h"
#include "lua/core/lescape.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/lzio.h"

namespace lua {

namespace {

// Texts of the tokens from FIRST_RESERVED on, in token order.
const char* const token2string[] = {
#define LUA_TOKEN_TEXT(token, text) text,
    LUA_RESERVED_WORD_LIST(LUA_TOKEN_TEXT)
    LUA_TERMINAL_SYMBOL_LIST(LUA_TOKEN_TEXT)
#undef LUA_TOKEN_TEXT
};
static_assert(sizeof(token2string) / sizeof(token2string[0]) == TK_EOS - FIRST_RESERVED + 1,
              "one text per token");

// Size of the chunk name shown in error messages.
constexpr int MAXSRC = 80;

// Extra room taken whenever the token buffer grows, and the room that must be
// free before a character is stored.
constexpr size_t EXTRABUFF = 32;
constexpr size_t MAXNOCHECK = 5;

// The size the token buffer grows to when `needed` bytes no longer fit: at
// least half as large again as it is, so a long string or comment costs a
// number of reallocations logarithmic in its length, not one per 32 bytes.
inline size_t grownsize(const Mbuffer* buff, size_t needed) {
    const size_t current = luaZ_sizebuffer(buff);
    const size_t geometric = current + current / 2;
    return needed > geometric ? needed : geometric;
}

// Character classes: fixed ASCII sets that do not depend on the C library's
// locale and that hold for 16-bit characters as well.
inline bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isNameStart(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool isNameChar(int c) { return isNameStart(c) || isDigit(c); }

// Reads the next character: one byte, or two bytes (low, then high) of one
// UTF-16LE unit when the stream is wide. A missing byte ends the text.
inline void readchar(LexState* LS) {
    ZIO* z = LS->z;
    int c = zgetc(z);
    if (z->wide && c != EOZ) {
        int high = zgetc(z);
        c = (high == EOZ) ? EOZ : (c | (high << 8));
    }
    LS->current = c;
}

// Stores one character (its low 8 bits) at position l of the token buffer.
inline void save(LexState* LS, int c, size_t& l) {
    if (l + MAXNOCHECK > luaZ_sizebuffer(LS->buff))
        luaZ_openspace(LS->L, LS->buff, grownsize(LS->buff, l + EXTRABUFF));
    luaZ_buffer(LS->buff)[l++] = static_cast<char>(static_cast<unsigned char>(c & 0xFF));
}

inline void save_and_next(LexState* LS, size_t& l) {
    save(LS, LS->current, l);
    readchar(LS);
}

// Stores one 16-bit unit at unit position l of the token buffer (wide literals).
inline void wsave(LexState* LS, int c, size_t& l) {
    if ((l + MAXNOCHECK) * sizeof(lua_WChar) > luaZ_sizebuffer(LS->buff))
        luaZ_openspace(LS->L, LS->buff, grownsize(LS->buff, (l + EXTRABUFF) * sizeof(lua_WChar)));
    const lua_WChar unit = static_cast<lua_WChar>(c & 0xFFFF);
    std::memcpy(luaZ_buffer(LS->buff) + l * sizeof(lua_WChar), &unit, sizeof(unit));
    ++l;
}

void inclinenumber(LexState* LS) {
    readchar(LS);  // skip `\n'
    ++LS->linenumber;
    luaX_checklimit(LS, LS->linenumber, MAX_INT, "lines in a chunk");
}

// Reads a numeral; `comma' says the text began with a decimal point.
void read_numeral(LexState* LS, bool comma, SemInfo* seminfo) {
    size_t l = 0;
    bool fractional = comma;  // a point or an exponent makes it a non-integer numeral
    if (comma) {
        save(LS, '.', l);
    } else if (LS->current == '0') {
        save_and_next(LS, l);
        if (LS->current == 'x') {  // hexadecimal integer: at most 8 digits, unsigned 32-bit
            save_and_next(LS, l);
            uint32_t value = 0;
            int digits = 0;
            int d;
            while (digits < 8 && (d = hexDigitValue(LS->current)) >= 0) {
                value = value * 16 + static_cast<uint32_t>(d);
                ++digits;
                save_and_next(LS, l);
            }
            save(LS, '\0', l);
            if (digits == 0) luaX_lexerror(LS, "malformed integer", TK_NUMBER);
            seminfo->r = static_cast<lua_Number>(value);
            return;
        }
    }
    while (isDigit(LS->current)) save_and_next(LS, l);
    if (LS->current == '.') {
        fractional = true;
        save_and_next(LS, l);
        if (LS->current == '.') {
            save_and_next(LS, l);
            save(LS, '\0', l);
            luaX_lexerror(LS, "ambiguous syntax (decimal point x string concatenation)", TK_NUMBER);
        }
    }
    while (isDigit(LS->current)) save_and_next(LS, l);
    if (LS->current == 'e' || LS->current == 'E') {
        fractional = true;
        save_and_next(LS, l);  // read `E'
        if (LS->current == '+' || LS->current == '-') save_and_next(LS, l);  // optional exponent sign
        while (isDigit(LS->current)) save_and_next(LS, l);
    }
    save(LS, '\0', l);
    if (!luaO_str2d(luaZ_buffer(LS->buff), &seminfo->r))
        luaX_lexerror(LS, fractional ? "malformed number" : "malformed integer", TK_NUMBER);
}

// Reads a long string (with `seminfo') or skips a long comment (without it).
// The current character is the second `['.
void read_long_string(LexState* LS, SemInfo* seminfo) {
    int cont = 0;
    size_t l = 0;
    save(LS, '[', l);  // save first `['
    save_and_next(LS, l);  // pass second `['
    if (LS->current == '\n') inclinenumber(LS);  // a newline right after `[[' is skipped
    for (;;) {
        switch (LS->current) {
            case EOZ:
                save(LS, '\0', l);
                luaX_lexerror(LS, seminfo ? "unfinished long string" : "unfinished long comment", TK_EOS);
            case '[':
                save_and_next(LS, l);
                if (LS->current == '[') {
                    ++cont;
                    save_and_next(LS, l);
                }
                continue;
            case ']':
                save_and_next(LS, l);
                if (LS->current == ']') {
                    if (cont == 0) goto endloop;
                    --cont;
                    save_and_next(LS, l);
                }
                continue;
            case '\n':
                save(LS, '\n', l);
                inclinenumber(LS);
                if (!seminfo) l = 0;  // a comment keeps no text
                continue;
            default:
                save_and_next(LS, l);
        }
    }
endloop:
    save_and_next(LS, l);  // skip the second `]'
    save(LS, '\0', l);
    if (seminfo) seminfo->ts = luaS_newlstr(LS->L, luaZ_buffer(LS->buff) + 2, l - 5);
}

// Reads a quoted string up to the delimiter `del'. An ordinary string keeps
// the low 8 bits of each character; a wide literal (Wide) keeps 16-bit units,
// and its \x escape takes up to four hexadecimal digits instead of two.
template <bool Wide>
void read_quoted(LexState* LS, int del, SemInfo* seminfo) {
    auto put = [LS](int c, size_t& l) {
        if constexpr (Wide)
            wsave(LS, c, l);
        else
            save(LS, c, l);
    };
    constexpr int maxHexDigits = Wide ? 4 : 2;
    size_t l = 0;
    put(LS->current, l);  // the delimiter
    readchar(LS);
    while (LS->current != del) {
        switch (LS->current) {
            case EOZ:
                put('\0', l);
                luaX_lexerror(LS, "unfinished string", TK_EOS);
            case '\n':
                put('\0', l);
                luaX_lexerror(LS, "unfinished string", TK_STRING);
            case '\\': {
                readchar(LS);  // do not save the `\'
                const int c = LS->current;
                const int escaped = simpleEscapeCharacter(c);
                if (escaped >= 0) {
                    put(escaped, l);
                    readchar(LS);
                } else if (c == '\n') {
                    put('\n', l);
                    inclinenumber(LS);
                } else if (c == EOZ) {
                    // nothing stored: the loop reports the unfinished string
                } else if (c == 'x') {
                    readchar(LS);
                    int digit = hexDigitValue(LS->current);
                    if (digit < 0) {
                        put('x', l);  // not an escape: the next character is read as usual
                    } else {
                        int value = 0;
                        int count = 0;
                        do {
                            value = value * 16 + digit;
                            readchar(LS);
                        } while (++count < maxHexDigits && (digit = hexDigitValue(LS->current)) >= 0);
                        put(value, l);
                    }
                } else if (isDigit(c)) {  // \ddd
                    int value = 0;
                    int count = 0;
                    do {
                        value = 10 * value + (LS->current - '0');
                        readchar(LS);
                    } while (++count < 3 && isDigit(LS->current));
                    if (value > UCHAR_MAX) {
                        put('\0', l);
                        luaX_lexerror(LS, "escape sequence too large", TK_STRING);
                    }
                    put(value, l);
                } else {  // \\, \", \' and any other character stand for themselves
                    put(c, l);
                    readchar(LS);
                }
                break;
            }
            default:
                put(LS->current, l);
                readchar(LS);
        }
    }
    put(LS->current, l);  // the closing delimiter
    readchar(LS);
    put('\0', l);
    if constexpr (Wide) {
        const lua_WChar* units = reinterpret_cast<const lua_WChar*>(luaZ_buffer(LS->buff));
        seminfo->ts = luaS_newlwstr(LS->L, units + 1, l - 3);
    } else {
        seminfo->ts = luaS_newlstr(LS->L, luaZ_buffer(LS->buff) + 1, l - 3);
    }
}

}  // namespace

void luaX_readchar(LexState* LS) { readchar(LS); }

void luaX_init(::lua_State* L) {
    for (int i = 0; i < NUM_RESERVED; i++) {
        TString* ts = luaS_new(L, token2string[i]);
        luaS_fix(ts);  // reserved words are never collected
        ts->tsv.reserved = cast(lu_byte, i + 1);  // reserved word
    }
}

void luaX_checklimit(LexState* ls, int val, int limit, const char* msg) {
    if (val > limit) {
        msg = luaO_pushfstring(ls->L, "too many %s (limit=%d)", msg, limit);
        luaX_syntaxerror(ls, msg);
    }
}

void luaX_errorline(LexState* ls, const char* s, const char* token, int line) {
    ::lua_State* L = ls->L;
    char buff[MAXSRC];
    luaO_chunkid(buff, getstr(ls->source), MAXSRC);
    luaO_pushfstring(L, "%s:%d: %s near `%s'", buff, line, s, token);
    luaD_throw(L, LUA_ERRSYNTAX);
}

void luaX_error(LexState* ls, const char* s, const char* token) {
    luaX_errorline(ls, s, token, ls->linenumber);
}

void luaX_syntaxerror(LexState* ls, const char* msg) {
    const char* lasttoken;
    switch (ls->t.token) {
        case TK_NAME:
            lasttoken = getstr(ls->t.seminfo.ts);
            break;
        case TK_STRING:
        case TK_NUMBER:
            lasttoken = luaZ_buffer(ls->buff);
            break;
        default:
            lasttoken = luaX_token2str(ls, ls->t.token);
            break;
    }
    luaX_error(ls, msg, lasttoken);
}

const char* luaX_token2str(LexState* ls, int token) {
    if (token < FIRST_RESERVED) return luaO_pushfstring(ls->L, "%c", token);
    return token2string[token - FIRST_RESERVED];
}

void luaX_lexerror(LexState* ls, const char* s, int token) {
    if (token == TK_EOS)
        luaX_error(ls, s, luaX_token2str(ls, token));
    else
        luaX_error(ls, s, luaZ_buffer(ls->buff));
}

void luaX_setinput(::lua_State* L, LexState* LS, ZIO* z, TString* source) {
    LS->L = L;
    LS->lookahead.token = TK_EOS;  // no look-ahead token
    LS->z = z;
    LS->fs = nullptr;
    LS->linenumber = 1;
    LS->lastline = 1;
    LS->source = source;
    // UTF-16 text other than the little-endian form with its mark, which the
    // loader took, reads as bytes that are no tokens: it is named for what it
    // is. A UTF-8 byte-order mark, which editors put before UTF-8 text, is
    // passed over. The loader's look-ahead has the chunk's first bytes in the
    // buffer.
    if (!z->wide && z->n > 0) {
        const std::string_view first(z->p, std::min(z->n, 2 * base::kUtf16SampleUnits));
        if (first.starts_with("\xEF\xBB\xBF")) {
            z->p += 3;
            z->n -= 3;
        } else if (const std::optional<base::Utf16Text> utf16 = base::FindUtf16Text(first)) {
            char buff[MAXSRC];
            luaO_chunkid(buff, getstr(source), MAXSRC);
            luaO_pushfstring(L, "%s:1: %s", buff, base::Utf16NotReadReason(*utf16, "script").c_str());
            luaD_throw(L, LUA_ERRSYNTAX);
        }
    }
    readchar(LS);  // read first char
    if (LS->current == '#') {
        do {  // skip first line
            readchar(LS);
        } while (LS->current != '\n' && LS->current != EOZ);
    }
}

int luaX_lex(LexState* LS, SemInfo* seminfo) {
    for (;;) {
        switch (LS->current) {
            case '\n':
                inclinenumber(LS);
                continue;
            case '-':
                readchar(LS);
                if (LS->current != '-') return '-';
                // a comment
                readchar(LS);
                if (LS->current == '[') {
                    readchar(LS);
                    if (LS->current == '[') {
                        read_long_string(LS, nullptr);  // long comment
                        continue;
                    }
                }
                while (LS->current != '\n' && LS->current != EOZ) readchar(LS);  // short comment
                continue;
            case '[':
                readchar(LS);
                if (LS->current != '[') return '[';
                read_long_string(LS, seminfo);
                return TK_STRING;
            case '=':
                readchar(LS);
                if (LS->current != '=') return '=';
                readchar(LS);
                return TK_EQ;
            case '<':
                readchar(LS);
                if (LS->current == '<') {
                    readchar(LS);
                    return TK_SHL;
                }
                if (LS->current != '=') return '<';
                readchar(LS);
                return TK_LE;
            case '>':
                readchar(LS);
                if (LS->current == '>') {
                    readchar(LS);
                    return TK_SHR;
                }
                if (LS->current != '=') return '>';
                readchar(LS);
                return TK_GE;
            case '~':
                readchar(LS);
                if (LS->current != '=') return '~';
                readchar(LS);
                return TK_NE;
            case '"':
            case '\'':
                read_quoted<false>(LS, LS->current, seminfo);
                return TK_STRING;
            case '.':
                readchar(LS);
                if (LS->current == '.') {
                    readchar(LS);
                    if (LS->current == '.') {
                        readchar(LS);
                        return TK_DOTS;  // ...
                    }
                    return TK_CONCAT;  // ..
                }
                if (!isDigit(LS->current)) return '.';
                read_numeral(LS, true, seminfo);
                return TK_NUMBER;
            case EOZ:
                return TK_EOS;
            default: {
                const int c = LS->current;
                if (isSpace(c)) {
                    readchar(LS);
                    continue;
                }
                if (isDigit(c)) {
                    read_numeral(LS, false, seminfo);
                    return TK_NUMBER;
                }
                if (isNameStart(c)) {  // a name, a reserved word or a wide literal
                    size_t l = 0;
                    if (c == 'L') {
                        save_and_next(LS, l);
                        if (LS->current == '"') {
                            read_quoted<true>(LS, '"', seminfo);
                            return TK_WSTRING;
                        }
                    }
                    while (isNameChar(LS->current)) save_and_next(LS, l);
                    TString* ts = luaS_newlstr(LS->L, luaZ_buffer(LS->buff), l);
                    if (ts->tsv.reserved > 0)  // reserved word?
                        return ts->tsv.reserved - 1 + FIRST_RESERVED;
                    seminfo->ts = ts;
                    return TK_NAME;
                }
                if (c >= 255)
                    luaX_error(LS, "invalid wide char", luaO_pushfstring(LS->L, "char(%d)", c));
                if (c < 32 || c == 127)
                    luaX_error(LS, "invalid control char", luaO_pushfstring(LS->L, "char(%d)", c));
                readchar(LS);
                return c;  // single-char tokens (+ - / ...)
            }
        }
    }
}

}  // namespace lua
