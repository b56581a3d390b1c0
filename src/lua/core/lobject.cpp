// Small helpers on values: number parsing, floating bytes, raw equality,
// formatted messages and chunk names.
#include "lua/core/lobject.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/text/number_text.h"
#include "lua/core/ldo.h"
#include "lua/core/lmem.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/lvm.h"

namespace lua {

const TObject luaO_nilobject_ = {LUA_TNIL, {NULL}};

// Converts an integer to a "floating point byte", represented as
// an exponent in the high five bits and three bits of mantissa: the value
// is mantissa * 2^exponent, rounded up.
int luaO_int2fb(unsigned int x) {
    int m = 0;  // mantissa
    while (x >= (1 << 3)) {
        x = (x + 1) >> 1;
        m++;
    }
    return (m << 3) | cast(int, x);
}

int luaO_log2(unsigned int x) {
    static const lu_byte log_8[255] = {
        0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    if (x >= 0x00010000) {
        if (x >= 0x01000000) return log_8[((x >> 24) & 0xff) - 1] + 24;
        else return log_8[((x >> 16) & 0xff) - 1] + 16;
    } else {
        if (x >= 0x00000100) return log_8[((x >> 8) & 0xff) - 1] + 8;
        else if (x) return log_8[(x & 0xff) - 1];
        return -1;  // 0 has no logarithm
    }
}

int luaO_num2str(char* buff, size_t size, lua_Number n) {
    // Integers below 10^14 print all their digits under "%.14g": write them
    // directly, the common case by far.
    if (n > -1e14 && n < 1e14 && size >= 17) {
        long long i = static_cast<long long>(n);
        if (static_cast<lua_Number>(i) == n && !(i == 0 && std::signbit(n))) {
            char digits[20];
            int len = 0;
            unsigned long long u = i < 0 ? 0ull - static_cast<unsigned long long>(i) : static_cast<unsigned long long>(i);
            do {
                digits[len++] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u != 0);
            int pos = 0;
            if (i < 0) buff[pos++] = '-';
            while (len > 0) buff[pos++] = digits[--len];
            buff[pos] = '\0';
            return pos;
        }
    }
    if (std::isfinite(n) && size > 32) {  // the same text as "%.14g", without the C library's formatter
        std::to_chars_result r = std::to_chars(buff, buff + size - 1, n, std::chars_format::general, 14);
        if (r.ec == std::errc()) {
            *r.ptr = '\0';
            return static_cast<int>(r.ptr - buff);
        }
    }
    int len = snprintf(buff, size, LUA_NUMBER_FMT, n);
    if (len < 0) len = 0;
    if (static_cast<size_t>(len) >= size) len = static_cast<int>(size) - 1;
    return len;
}

int luaO_rawequalObj(const TObject* t1, const TObject* t2) {
    if (ttype(t1) != ttype(t2)) return 0;
    switch (ttype(t1)) {
        case LUA_TNIL: return 1;
        case LUA_TNUMBER: return nvalue(t1) == nvalue(t2);
        case LUA_TBOOLEAN: return bvalue(t1) == bvalue(t2);  // true is always stored as 1
        case LUA_TLIGHTUSERDATA: return pvalue(t1) == pvalue(t2);
        default: return gcvalue(t1) == gcvalue(t2);
    }
}

// A number in the form the language accepts: [+-] digits [. digits]
// [(e|E) [+-] digits], or with the digits before the point left out, read
// with "." as the point whatever the C library's locale says: a script that
// sets the desktop's locale must not change what its numerals and number
// strings mean. Hexadecimal forms, "inf" and "nan" are not numbers here.
int luaO_str2d(const char* s, lua_Number* result) {
    const char* p = s;
    while (isspace(cast(unsigned char, *p))) p++;
    const std::string_view text(p);
    lua_Number res;
    size_t n = base::ReadNumberText(text, res);
    if (n == 0) return 0;  // no conversion
    const char* endptr = p + n;
    while (isspace(cast(unsigned char, *endptr))) endptr++;
    if (*endptr != '\0') return 0;  // invalid trailing characters?
    *result = res;
    return 1;
}

static bool wideIsDigit(lua_WChar c) { return c >= '0' && c <= '9'; }

static int wideHexValue(lua_WChar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') c = cast(lua_WChar, c - 'a' + 'A');
    if (c >= 'A' && c <= 'F') return c - 55;
    return -1;
}

// Reads decimal exponent digits, saturating so that huge exponents cannot
// overflow the counter (the result is infinite or zero anyway).
static int readExponentDigits(const lua_WChar*& p) {
    int e = 0;
    while (wideIsDigit(*p)) {
        if (e < 100000) e = e * 10 + (*p - '0');
        p++;
    }
    return e;
}

int luaO_wstr2d(const lua_WChar* s, lua_Number* result) {
    const lua_WChar* p = s;
    lua_Number v = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        int d;
        while ((d = wideHexValue(*p)) >= 0) {
            v = v * 16 + d;
            p++;
        }
        if (*p == '.') {
            p++;
            lua_Number scale = 1.0 / 16;
            while ((d = wideHexValue(*p)) >= 0) {
                v += d * scale;
                scale /= 16;
                p++;
            }
            if (*p == 'p' || *p == 'P') {
                p++;
                bool neg = false;
                if (*p == '+' || *p == '-') {
                    neg = (*p == '-');
                    p++;
                }
                int e = readExponentDigits(p);
                v = ldexp(v, neg ? -e : e);
            }
        }
    } else {
        bool neg = false;
        if (*p == '+' || *p == '-') {
            neg = (*p == '-');
            p++;
        }
        while (wideIsDigit(*p)) {
            v = v * 10 + (*p - '0');
            p++;
        }
        if (*p == '.') {
            p++;
            lua_Number scale = 0.1;
            while (wideIsDigit(*p)) {
                v += (*p - '0') * scale;
                scale /= 10;
                p++;
            }
        }
        if (*p == 'e' || *p == 'E') {
            p++;
            bool eneg = false;
            if (*p == '+' || *p == '-') {
                eneg = (*p == '-');
                p++;
            }
            int e = readExponentDigits(p);
            if (eneg) v /= pow(10.0, e);
            else v *= pow(10.0, e);
        }
        if (neg) v = -v;
    }
    if (p == s) return 0;  // nothing consumed
    while (*p < 256 && isspace(cast(unsigned char, *p))) p++;
    if (*p != 0) return 0;
    *result = v;
    return 1;
}

static void pushstr(lua_State* L, const char* str) {
    setsvalue2s(L->top, luaS_new(L, str ? str : "(null)"));
    incr_top(L);
}

// This function handles only `%d', `%c', %f, %p, `%%' and `%s' formats.
const char* luaO_pushvfstring(lua_State* L, const char* fmt, va_list argp) {
    int n = 1;
    pushstr(L, "");
    for (;;) {
        const char* e = strchr(fmt, '%');
        if (e == NULL) break;
        setsvalue2s(L->top, luaS_newlstr(L, fmt, e - fmt));
        incr_top(L);
        switch (*(e + 1)) {
            case 's':
                pushstr(L, va_arg(argp, char*));
                break;
            case 'c': {
                char buff[2];
                buff[0] = cast(char, va_arg(argp, int));
                buff[1] = '\0';
                pushstr(L, buff);
                break;
            }
            case 'd':
                setnvalue(L->top, cast(lua_Number, va_arg(argp, int)));
                incr_top(L);
                break;
            case 'f':
                setnvalue(L->top, cast(lua_Number, va_arg(argp, l_uacNumber)));
                incr_top(L);
                break;
            case 'p': {
                char buff[4 * sizeof(void*) + 8];
                snprintf(buff, sizeof(buff), "%p", va_arg(argp, void*));
                pushstr(L, buff);
                break;
            }
            case '%':
                pushstr(L, "%");
                break;
            case '\0':  // a lone `%' at the end stays as it is
                pushstr(L, "%");
                n += 2;
                fmt = e + 1;
                goto done;
            default: {  // an unknown directive is copied as it is
                char buff[3] = {'%', *(e + 1), '\0'};
                pushstr(L, buff);
                break;
            }
        }
        n += 2;
        fmt = e + 2;
    }
done:
    pushstr(L, fmt);
    luaV_concat(L, n + 1, cast(int, L->top - L->base) - 1);
    L->top -= n;
    return svalue(L->top - 1);
}

const char* luaO_pushfstring(lua_State* L, const char* fmt, ...) {
    const char* msg;
    va_list argp;
    va_start(argp, fmt);
    msg = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    return msg;
}

void luaO_chunkid(char* out, const char* source, int bufflen) {
    if (*source == '=') {
        strncpy(out, source + 1, bufflen);  // remove first char
        out[bufflen - 1] = '\0';  // ensures null termination
    } else {  // out = "source", or "...source"
        if (*source == '@') {
            int l;
            source++;  // skip the `@'
            bufflen -= sizeof(" `...' ");
            l = cast(int, strlen(source));
            strcpy(out, "");
            if (l > bufflen) {
                source += (l - bufflen);  // get last part of file name
                strcat(out, "...");
            }
            strcat(out, source);
        } else {  // out = [string "string"]
            int len = cast(int, strcspn(source, "\n"));  // stop at first newline
            bufflen -= sizeof(" [string \"...\"] ");
            if (len > bufflen) len = bufflen;
            strcpy(out, "[string \"");
            if (source[len] != '\0') {  // must truncate?
                strncat(out, source, len);
                strcat(out, "...");
            } else {
                strcat(out, source);
            }
            strcat(out, "\"]");
        }
    }
}

}  // namespace lua
