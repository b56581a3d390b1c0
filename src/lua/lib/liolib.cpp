// The io and os libraries on the C library's stdio streams and system calls.
// File handles are full userdata with the registry's "FILE*" metatable. Reads
// accept wide-string options, which read wide text; writes accept wide
// strings, written as raw 16-bit units (low byte first). No stream is ever
// switched to wide orientation: wide text is decoded from the stream's bytes.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <string>

#include "base/bytes/byte_order.h"
#include "base/text/utf.h"
#include "lua/lauxlib.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

using lua::lib::NumberToIntClamped;
using lua::lib::OptInt;

constexpr const char* kFileHandle = "FILE*";
constexpr const char* kIoInput = "_input";
constexpr const char* kIoOutput = "_output";

// The block of a file handle userdata: the stream (null once closed) and how
// it must be closed.
struct FileHandle {
    FILE* f;
    bool pipe;
};

int PushResult(lua_State* L, bool ok, const char* filename) {
    if (ok) {
        lua_pushboolean(L, 1);
        return 1;
    }
    int err = errno;
    lua_pushnil(L);
    if (filename)
        lua_pushfstring(L, "%s: %s", filename, strerror(err));
    else
        lua_pushfstring(L, "%s", strerror(err));
    lua_pushnumber(L, err);
    return 3;
}

// The file handle at idx, or null when the value is not one.
FileHandle* ToHandle(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    if (!lua_getmetatable(L, idx)) return nullptr;
    luaL_getmetatable(L, kFileHandle);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? static_cast<FileHandle*>(lua_touserdata(L, idx)) : nullptr;
}

FileHandle* CheckHandle(lua_State* L, int idx) {
    FileHandle* h = ToHandle(L, idx);
    if (h == nullptr) luaL_argerror(L, idx, "bad file");
    return h;
}

FILE* CheckOpenFile(lua_State* L, int idx) {
    FileHandle* h = CheckHandle(L, idx);
    if (h->f == nullptr) luaL_error(L, "attempt to use a closed file");
    return h->f;
}

FileHandle* NewHandle(lua_State* L) {
    FileHandle* h = static_cast<FileHandle*>(lua_newuserdata(L, sizeof(FileHandle)));
    h->f = nullptr;  // closed until a stream is stored
    h->pipe = false;
    luaL_getmetatable(L, kFileHandle);
    lua_setmetatable(L, -2);
    return h;
}

// Modes with a comma would make the C library switch the stream to wide
// orientation (",ccs="); they are refused like any mode it does not know.
bool AcceptableMode(const char* mode) {
    return strchr(mode, ',') == nullptr;
}

// Closes the handle at index 1; answers whether it worked. The standard
// streams are never closed.
bool AuxClose(lua_State* L) {
    FileHandle* h = CheckHandle(L, 1);
    if (h->f == nullptr) luaL_error(L, "attempt to use a closed file");
    if (h->f == stdin || h->f == stdout || h->f == stderr) return false;
    bool ok = h->pipe ? pclose(h->f) != -1 : fclose(h->f) == 0;
    if (ok) h->f = nullptr;
    return ok;
}

int io_close(lua_State* L) {
    if (lua_isnone(L, 1)) {  // close the default output
        lua_pushstring(L, kIoOutput);
        lua_rawget(L, lua_upvalueindex(1));
    }
    return PushResult(L, AuxClose(L), nullptr);
}

int f_close(lua_State* L) {
    return PushResult(L, AuxClose(L), nullptr);
}

int io_gc(lua_State* L) {
    FileHandle* h = CheckHandle(L, 1);
    if (h->f != nullptr) AuxClose(L);
    return 0;
}

int io_tostring(lua_State* L) {
    FileHandle* h = CheckHandle(L, 1);
    if (h->f == nullptr) {
        lua_pushliteral(L, "file (closed)");
    } else {
        char buff[64];
        snprintf(buff, sizeof buff, "%p", lua_touserdata(L, 1));
        lua_pushfstring(L, "file (%s)", buff);
    }
    return 1;
}

int io_type(lua_State* L) {
    luaL_checkany(L, 1);
    FileHandle* h = ToHandle(L, 1);
    if (h == nullptr)
        lua_pushnil(L);
    else if (h->f == nullptr)
        lua_pushliteral(L, "closed file");
    else
        lua_pushliteral(L, "file");
    return 1;
}

int io_open(lua_State* L) {
    const char* filename = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    FileHandle* h = NewHandle(L);
    if (!AcceptableMode(mode)) {
        errno = EINVAL;
        return PushResult(L, false, filename);
    }
    h->f = fopen(filename, mode);
    return h->f == nullptr ? PushResult(L, false, filename) : 1;
}

int io_popen(lua_State* L) {
    const char* command = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    FileHandle* h = NewHandle(L);
    if (!AcceptableMode(mode)) {
        errno = EINVAL;
        return PushResult(L, false, command);
    }
    h->f = popen(command, mode);
    h->pipe = true;
    return h->f == nullptr ? PushResult(L, false, command) : 1;
}

int io_tmpfile(lua_State* L) {
    FileHandle* h = NewHandle(L);
    h->f = tmpfile();
    return h->f == nullptr ? PushResult(L, false, nullptr) : 1;
}

FILE* GetIoFile(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, lua_upvalueindex(1));
    return CheckOpenFile(L, -1);
}

int GetSetIoFile(lua_State* L, const char* name, const char* mode) {
    if (!lua_isnoneornil(L, 1)) {
        const char* filename = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER
                                   ? lua_tostring(L, 1)
                                   : nullptr;
        lua_pushstring(L, name);
        if (filename) {
            FileHandle* h = NewHandle(L);
            h->f = fopen(filename, mode);
            if (h->f == nullptr) {
                int err = errno;
                lua_pushfstring(L, "%s: %s", filename, strerror(err));
                luaL_argerror(L, 1, lua_tostring(L, -1));
            }
        } else {
            CheckOpenFile(L, 1);
            lua_pushvalue(L, 1);
        }
        lua_rawset(L, lua_upvalueindex(1));
    }
    lua_pushstring(L, name);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

int io_input(lua_State* L) {
    return GetSetIoFile(L, kIoInput, "r");
}

int io_output(lua_State* L) {
    return GetSetIoFile(L, kIoOutput, "w");
}

// ---------------------------------------------------------------------------
// Reading

// Reads a line without its newline; false at the end of the stream when
// nothing was read. Embedded zero bytes are kept.
bool ReadLine(lua_State* L, FILE* f) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    bool any = false;
    int c;
    while ((c = getc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        luaL_putchar(&b, c);
    }
    luaL_pushresult(&b);
    return any;
}

// Reads up to n bytes; true when n was 0 or something was read.
bool ReadChars(lua_State* L, FILE* f, size_t n) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t total = 0;
    size_t rlen = LUAL_BUFFERSIZE;
    size_t nr;
    do {
        char* p = luaL_prepbuffer(&b);
        if (rlen > n) rlen = n;
        nr = fread(p, 1, rlen, f);
        luaL_addsize(&b, nr);
        total += nr;
        n -= nr;
    } while (n > 0 && nr == rlen);
    luaL_pushresult(&b);
    return n == 0 || total > 0;
}

bool TestEof(lua_State* L, FILE* f) {
    int c = getc(f);
    ungetc(c, f);
    lua_pushlstring(L, nullptr, 0);
    return c != EOF;
}

// Reads a decimal number the way scanf's "%lf" does for decimal text: white
// space, an optional sign, digits with an optional point, an optional
// exponent. Hexadecimal forms, "inf" and "nan" are not numbers here.
bool ReadNumber(lua_State* L, FILE* f) {
    std::string text;
    int c;
    do c = getc(f);
    while (c != EOF && isspace(c));
    auto take = [&]() {
        text.push_back(static_cast<char>(c));
        c = getc(f);
    };
    if (c == '+' || c == '-') take();
    int digits = 0;
    while (c != EOF && isdigit(c)) take(), digits++;
    if (c == '.') {
        take();
        while (c != EOF && isdigit(c)) take(), digits++;
    }
    bool ok = digits > 0;
    if (ok && (c == 'e' || c == 'E')) {
        take();
        if (c == '+' || c == '-') take();
        int expdigits = 0;
        while (c != EOF && isdigit(c)) take(), expdigits++;
        ok = expdigits > 0;
    }
    if (c != EOF) ungetc(c, f);
    if (!ok) {
        lua_pushnil(L);  // the place of the result, like every other failed read
        return false;
    }
    lua_pushnumber(L, strtod(text.c_str(), nullptr));
    return true;
}

// Reads one character of wide text: the stream's bytes decoded with the C
// library's multibyte conversion of the current locale. Bytes it cannot
// decode stand for themselves; characters beyond 16 bits become surrogate
// pairs. Stores the 16-bit units and answers their number (0 at the end).
constexpr int kMaxWideUnits = MB_LEN_MAX + 1;

int ReadWideChar(FILE* f, lua_WChar units[kMaxWideUnits]) {
    mbstate_t state{};
    unsigned char bytes[MB_LEN_MAX];
    int n = 0;
    for (;;) {
        int c = getc(f);
        if (c == EOF) {  // an incomplete sequence ends the stream: its bytes as they are
            for (int i = 0; i < n; i++) units[i] = bytes[i];
            return n;
        }
        bytes[n++] = static_cast<unsigned char>(c);
        wchar_t wc;
        char byte = static_cast<char>(c);
        size_t r = mbrtowc(&wc, &byte, 1, &state);
        if (r == static_cast<size_t>(-2) && n < MB_LEN_MAX) continue;  // incomplete
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
            // the byte that broke the sequence may start the next character
            if (n == 1) {
                units[0] = bytes[0];
                return 1;
            }
            ungetc(bytes[n - 1], f);
            for (int i = 0; i < n - 1; i++) units[i] = bytes[i];
            return n - 1;
        }
        const auto cp = static_cast<char32_t>(wc);
        if (cp <= 0x10FFFF) return base::EncodeUtf16(cp, units);
        units[0] = static_cast<lua_WChar>(cp);
        return 1;
    }
}

// Pushes the wide buffer's result, an empty wide string when nothing was added.
void PushWideResult(lua_State* L, luaL_Buffer* b, size_t count) {
    luaL_pushresult(b);
    if (count == 0) {
        lua_pop(L, 1);
        lua_pushlwstring(L, u"", 0);
    }
}

bool WideReadLine(lua_State* L, FILE* f) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    size_t count = 0;
    bool any = false;
    lua_WChar units[kMaxWideUnits];
    while (int n = ReadWideChar(f, units)) {
        any = true;
        if (n == 1 && units[0] == u'\n') break;
        luaL_addlwstring(&b, units, static_cast<size_t>(n));
        count += static_cast<size_t>(n);
    }
    PushWideResult(L, &b, count);
    return any;
}

// The rest of the stream as 16-bit units, low byte first; an odd last byte
// is dropped.
void WideReadAll(lua_State* L, FILE* f) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    size_t count = 0;
    unsigned char bytes[LUAL_BUFFERSIZE];
    size_t carry = 0;
    for (;;) {
        size_t nr = fread(bytes + carry, 1, sizeof bytes - carry, f);
        size_t avail = carry + nr;
        lua_WChar units[LUAL_BUFFERSIZE / 2];
        size_t nunits = avail / 2;
        for (size_t i = 0; i < nunits; i++)
            units[i] = base::LoadLittleEndian16(bytes + 2 * i);
        luaL_addlwstring(&b, units, nunits);
        count += nunits;
        carry = avail % 2;
        if (carry) bytes[0] = bytes[avail - 1];
        if (nr == 0) break;
    }
    PushWideResult(L, &b, count);
}

[[noreturn]] void ObsoleteWordOption(lua_State* L) {
    luaL_error(L, "obsolete option `*w' to 'read'");
    std::abort();  // luaL_error does not return
}

bool ReadWideOption(lua_State* L, FILE* f, int n) {
    const lua_WChar* p = lua_towstring(L, n);
    if (p[0] != u'*') luaL_error(L, "invalid `read' option");
    switch (p[1]) {
        case u'n': return ReadNumber(L, f);
        case u'l': return WideReadLine(L, f);
        case u'a': WideReadAll(L, f); return true;
        case u'w': ObsoleteWordOption(L);
        default: luaL_argerror(L, n, "invalid format"); return false;
    }
}

bool ReadOption(lua_State* L, FILE* f, int n) {
    switch (lua_type(L, n)) {
        case LUA_TNUMBER: {
            lua_Number d = lua_tonumber(L, n);
            size_t l = (d >= 1) ? (d < 4294967296.0 ? static_cast<size_t>(d) : SIZE_MAX) : 0;
            return l == 0 ? TestEof(L, f) : ReadChars(L, f, l);
        }
        case LUA_TWSTRING:
            return ReadWideOption(L, f, n);
        default: {
            const char* p = lua_type(L, n) == LUA_TSTRING ? lua_tostring(L, n) : nullptr;
            luaL_argcheck(L, p && p[0] == '*', n, "invalid option");
            switch (p[1]) {
                case 'n': return ReadNumber(L, f);
                case 'l': return ReadLine(L, f);
                case 'a': ReadChars(L, f, SIZE_MAX); return true;
                case 'w': ObsoleteWordOption(L);
                default: luaL_argerror(L, n, "invalid format"); return false;
            }
        }
    }
}

// Reads by the options at first..last; the results go on top of the stack.
int GenericRead(lua_State* L, FILE* f, int first, int last) {
    int nargs = last - first + 1;
    bool success;
    int n;
    if (nargs == 0) {  // one line
        success = ReadLine(L, f);
        n = first + 1;
    } else {
        // room for every result and for the buffers' pieces
        luaL_checkstack(L, nargs + LUA_MINSTACK, "too many arguments");
        success = true;
        for (n = first; nargs-- && success; n++) success = ReadOption(L, f, n);
    }
    if (!success) {
        lua_pop(L, 1);  // the failing option gives nil
        lua_pushnil(L);
    }
    return n - first;
}

int io_read(lua_State* L) {
    int last = lua_gettop(L);
    return GenericRead(L, GetIoFile(L, kIoInput), 1, last);
}

int f_read(lua_State* L) {
    return GenericRead(L, CheckOpenFile(L, 1), 2, lua_gettop(L));
}

// The iterator of lines; upvalues: the "FILE*" metatable, the handle and
// whether the iterator opened the file (and closes it at the end).
int io_readline(lua_State* L) {
    FileHandle* h = static_cast<FileHandle*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (h == nullptr || h->f == nullptr) luaL_error(L, "file is already closed");
    if (ReadLine(L, h->f)) return 1;
    if (lua_toboolean(L, lua_upvalueindex(3))) {
        lua_settop(L, 0);
        lua_pushvalue(L, lua_upvalueindex(2));
        AuxClose(L);
    }
    return 0;
}

void PushLinesIterator(lua_State* L, int idx, bool close) {
    lua_pushstring(L, kFileHandle);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, idx);
    lua_pushboolean(L, close);
    lua_pushcclosure(L, io_readline, 3);
}

int f_lines(lua_State* L) {
    CheckOpenFile(L, 1);
    PushLinesIterator(L, 1, false);
    return 1;
}

int io_lines(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {  // the default input
        lua_settop(L, 0);
        lua_pushstring(L, kIoInput);
        lua_rawget(L, lua_upvalueindex(1));
        return f_lines(L);
    }
    const char* filename = luaL_checkstring(L, 1);
    FileHandle* h = NewHandle(L);
    h->f = fopen(filename, "r");
    if (h->f == nullptr) {
        int err = errno;
        luaL_argerror(L, 1, strerror(err));
    }
    PushLinesIterator(L, lua_gettop(L), true);
    return 1;
}

// ---------------------------------------------------------------------------
// Writing

bool WriteWide(FILE* f, const lua_WChar* s, size_t n) {
    unsigned char bytes[LUAL_BUFFERSIZE];
    while (n > 0) {
        size_t chunk = n < sizeof bytes / 2 ? n : sizeof bytes / 2;
        for (size_t i = 0; i < chunk; i++) base::StoreLittleEndian16(bytes + 2 * i, s[i]);
        if (fwrite(bytes, 2, chunk, f) != chunk) return false;
        s += chunk;
        n -= chunk;
    }
    return true;
}

// Writes the values at arg..last.
int GenericWrite(lua_State* L, FILE* f, int arg, int last) {
    int nargs = last - arg + 1;
    bool status = true;
    for (; nargs--; arg++) {
        switch (lua_type(L, arg)) {
            case LUA_TNUMBER: {
                // the number's text as tostring gives it
                lua_pushvalue(L, arg);
                size_t l;
                const char* s = lua_tostring(L, -1);
                l = lua_strlen(L, -1);
                status = status && fwrite(s, 1, l, f) == l;
                lua_pop(L, 1);
                break;
            }
            case LUA_TSTRING: {
                size_t l;
                const char* s = lua_tostring(L, arg);
                l = lua_strlen(L, arg);
                status = status && fwrite(s, 1, l, f) == l;
                break;
            }
            case LUA_TWSTRING: {
                const lua_WChar* ws = lua_towstring(L, arg);
                size_t l = lua_strlen(L, arg);
                status = status && WriteWide(f, ws, l);
                break;
            }
            default:  // other values are skipped
                break;
        }
    }
    return PushResult(L, status, nullptr);
}

int io_write(lua_State* L) {
    int last = lua_gettop(L);
    return GenericWrite(L, GetIoFile(L, kIoOutput), 1, last);
}

int f_write(lua_State* L) {
    return GenericWrite(L, CheckOpenFile(L, 1), 2, lua_gettop(L));
}

int f_seek(lua_State* L) {
    static const int kModes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    static const char* const kModeNames[] = {"set", "cur", "end", nullptr};
    FILE* f = CheckOpenFile(L, 1);
    int op = luaL_findstring(luaL_optstring(L, 2, "cur"), kModeNames);
    lua_Number offset = std::trunc(luaL_optnumber(L, 3, 0));
    luaL_argcheck(L, op != -1, 2, "invalid mode");
    luaL_argcheck(L, offset > -9.2e18 && offset < 9.2e18, 3, "invalid offset");
    if (fseeko(f, static_cast<off_t>(offset), kModes[op]) != 0) return PushResult(L, false, nullptr);
    lua_pushnumber(L, static_cast<lua_Number>(ftello(f)));
    return 1;
}

int io_flush(lua_State* L) {
    return PushResult(L, fflush(GetIoFile(L, kIoOutput)) == 0, nullptr);
}

int f_flush(lua_State* L) {
    return PushResult(L, fflush(CheckOpenFile(L, 1)) == 0, nullptr);
}

const luaL_reg kIoLib[] = {
    {"input", io_input},
    {"output", io_output},
    {"lines", io_lines},
    {"close", io_close},
    {"flush", io_flush},
    {"open", io_open},
    {"popen", io_popen},
    {"read", io_read},
    {"tmpfile", io_tmpfile},
    {"type", io_type},
    {"write", io_write},
    {nullptr, nullptr},
};

const luaL_reg kFileMethods[] = {
    {"flush", f_flush},
    {"read", f_read},
    {"lines", f_lines},
    {"seek", f_seek},
    {"write", f_write},
    {"close", f_close},
    {"__gc", io_gc},
    {"__tostring", io_tostring},
    {nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// os

int os_execute(lua_State* L) {
    const char* command = luaL_optstring(L, 1, nullptr);
    int status = system(command);
    // a command's own exit code, as scripts expect it
    if (command != nullptr && status != -1 && WIFEXITED(status)) status = WEXITSTATUS(status);
    lua_pushnumber(L, status);
    return 1;
}

int os_remove(lua_State* L) {
    const char* filename = luaL_checkstring(L, 1);
    return PushResult(L, remove(filename) == 0, filename);
}

int os_rename(lua_State* L) {
    const char* fromname = luaL_checkstring(L, 1);
    const char* toname = luaL_checkstring(L, 2);
    return PushResult(L, rename(fromname, toname) == 0, fromname);
}

// A new, empty file of a name nobody else can take (created atomically).
int os_tmpname(lua_State* L) {
    char buff[] = P_tmpdir "/lua_XXXXXX";
    int fd = mkstemp(buff);
    if (fd == -1) return luaL_error(L, "unable to generate a unique filename in `tmpname'");
    close(fd);
    lua_pushstring(L, buff);
    return 1;
}

int os_getenv(lua_State* L) {
    lua_pushstring(L, getenv(luaL_checkstring(L, 1)));  // nil when absent
    return 1;
}

int os_clock(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(clock()) / static_cast<lua_Number>(CLOCKS_PER_SEC));
    return 1;
}

void SetField(lua_State* L, const char* key, int value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void SetBoolField(lua_State* L, const char* key, int value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

int GetBoolField(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, -2);
    int res = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return res;
}

// A field of the date table at the top, plus delta; d = -2 makes the field
// required. Far-off values saturate instead of overflowing.
int GetField(lua_State* L, const char* key, int d, int delta = 0) {
    lua_pushstring(L, key);
    lua_gettable(L, -2);
    int64_t res;
    if (lua_isnumber(L, -1)) {
        res = NumberToIntClamped(lua_tonumber(L, -1));
    } else {
        if (d == -2) return luaL_error(L, "field `%s' missing in date table", key);
        res = d;
    }
    lua_pop(L, 1);
    return NumberToIntClamped(static_cast<lua_Number>(res + delta));
}

// A script number as a time value; false when it cannot be one.
bool ToTime(lua_Number d, time_t* t) {
    if (!(d > -9.2e18 && d < 9.2e18)) return false;
    *t = static_cast<time_t>(d);
    return true;
}

int os_date(lua_State* L) {
    const char* s = luaL_optstring(L, 1, "%c");
    lua_Number when = luaL_optnumber(L, 2, -1);
    time_t t;
    bool valid = ToTime(when, &t);
    if (valid && t == static_cast<time_t>(-1)) t = time(nullptr);  // no time given
    bool utc = *s == '!';
    if (utc) s++;
    struct tm stm;
    if (!valid || (utc ? gmtime_r(&t, &stm) : localtime_r(&t, &stm)) == nullptr) {
        lua_pushnil(L);
    } else if (strcmp(s, "*t") == 0) {
        lua_newtable(L);
        SetField(L, "sec", stm.tm_sec);
        SetField(L, "min", stm.tm_min);
        SetField(L, "hour", stm.tm_hour);
        SetField(L, "day", stm.tm_mday);
        SetField(L, "month", stm.tm_mon + 1);
        SetField(L, "year", stm.tm_year + 1900);
        SetField(L, "wday", stm.tm_wday + 1);
        SetField(L, "yday", stm.tm_yday + 1);
        SetBoolField(L, "isdst", stm.tm_isdst);
    } else {
        char b[256];
        size_t n = strftime(b, sizeof b, s, &stm);
        if (n == 0 && *s != '\0') return luaL_error(L, "`date' format too long");
        lua_pushlstring(L, b, n);
    }
    return 1;
}

int os_time(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushnumber(L, static_cast<lua_Number>(time(nullptr)));
        return 1;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);  // the table on top
    struct tm ts {};
    ts.tm_sec = GetField(L, "sec", 0);
    ts.tm_min = GetField(L, "min", 0);
    ts.tm_hour = GetField(L, "hour", 12);
    ts.tm_mday = GetField(L, "day", -2);
    ts.tm_mon = GetField(L, "month", -2, -1);
    ts.tm_year = GetField(L, "year", -2, -1900);
    ts.tm_isdst = GetBoolField(L, "isdst");
    time_t t = mktime(&ts);
    if (t == static_cast<time_t>(-1))
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(t));
    return 1;
}

int os_difftime(lua_State* L) {
    time_t t1, t2;
    if (!ToTime(luaL_checknumber(L, 1), &t1)) t1 = 0;
    if (!ToTime(luaL_optnumber(L, 2, 0), &t2)) t2 = 0;
    lua_pushnumber(L, difftime(t1, t2));
    return 1;
}

int os_setlocale(lua_State* L) {
    static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static const char* const kCategoryNames[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
    const char* l = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? lua_tostring(L, 1) : nullptr;
    int op = luaL_findstring(luaL_optstring(L, 2, "all"), kCategoryNames);
    luaL_argcheck(L, l || lua_isnoneornil(L, 1), 1, "string expected");
    luaL_argcheck(L, op != -1, 2, "invalid option");
    lua_pushstring(L, setlocale(kCategories[op], l));
    return 1;
}

int os_exit(lua_State* L) {
    exit(OptInt(L, 1, EXIT_SUCCESS));
}

const luaL_reg kOsLib[] = {
    {"clock", os_clock},
    {"date", os_date},
    {"difftime", os_difftime},
    {"execute", os_execute},
    {"exit", os_exit},
    {"getenv", os_getenv},
    {"remove", os_remove},
    {"rename", os_rename},
    {"setlocale", os_setlocale},
    {"time", os_time},
    {"tmpname", os_tmpname},
    {nullptr, nullptr},
};

// Stores a handle on a standard stream in the io table at the top, under its
// name and, when given, as a default file.
void RegisterStdFile(lua_State* L, FILE* f, const char* name, const char* defaultName) {
    lua_pushstring(L, name);
    NewHandle(L)->f = f;
    if (defaultName) {
        lua_pushstring(L, defaultName);
        lua_pushvalue(L, -2);
        lua_rawset(L, -5);
    }
    lua_rawset(L, -3);
}

}  // namespace

LUALIB_API int luaopen_io(lua_State* L) {
    luaL_openlib(L, LUA_OSLIBNAME, kOsLib, 0);
    lua_pop(L, 1);
    // the metatable of file handles, which is also their method table
    luaL_newmetatable(L, kFileHandle);
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, -2);
    lua_rawset(L, -3);
    luaL_openlib(L, nullptr, kFileMethods, 0);
    lua_pop(L, 1);
    // the io table, the upvalue of its own functions
    lua_newtable(L);
    lua_pushvalue(L, -1);
    luaL_openlib(L, nullptr, kIoLib, 1);
    lua_pushliteral(L, LUA_IOLIBNAME);
    lua_pushvalue(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
    RegisterStdFile(L, stdin, "stdin", kIoInput);
    RegisterStdFile(L, stdout, "stdout", kIoOutput);
    RegisterStdFile(L, stderr, "stderr", nullptr);
    return 1;
}
