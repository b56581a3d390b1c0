// The io library on the C library's stdio streams and system calls.
// File handles are full userdata with the registry's "FILE*" metatable. Reads
// accept wide-string options, which read wide text; writes accept wide
// strings, written as raw 16-bit units (low byte first). No stream is ever
// switched to wide orientation: wide text is decoded from the stream's bytes.
// A stream opened in text mode (no "b" in its mode; the standard streams and
// pipes by default) drops the CR of every CR LF when read, as the C library
// of the platform the scripts were written for does; binary mode keeps every
// byte, and writing never adds a CR.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/bytes/byte_order.h"
#include "base/text/number_text.h"
#include "base/text/utf.h"
#include "lua/lauxlib.h"
#include "lua/lib/lfileresult.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

using lua::lib::NumberToIntClamped;
using lua::lib::OptInt;
using lua::lib::PushResult;

constexpr const char* kFileHandle = "FILE*";
constexpr const char* kIoInput = "_input";
constexpr const char* kIoOutput = "_output";

// The block of a file handle userdata: the stream (null once closed) and how
// it must be closed.
struct FileHandle {
    FILE* f;
    bool pipe;
    bool text;  // reads drop the CR of CR LF
};

// Whether a stream opened with this mode reads in text mode.
bool IsTextMode(const char* mode) {
    return strchr(mode, 'b') == nullptr;
}

// The bytes a read sees: the stream's own in binary mode; in text mode the
// stream's with every CR LF read as LF alone (a CR before anything else
// stays). Counts, positions and the end of the stream are those of the
// translated bytes.
class Reader {
public:
    explicit Reader(const FileHandle& h) : f_(h.f), text_(h.text) {}

    // The next byte, or EOF.
    int Get() {
        int c = getc(f_);
        if (c == '\r' && text_) {
            int next = getc(f_);
            if (next == '\n') return next;
            if (next != EOF) ungetc(next, f_);
        }
        return c;
    }

    // Gives back the byte that Get answered last (EOF gives back nothing).
    void Unget(int c) {
        if (c != EOF) ungetc(c, f_);
    }

    // Reads up to n bytes into p; answers how many were read (fewer only at
    // the end of the stream or on an error).
    size_t Read(char* p, size_t n) {
        if (!text_) return fread(p, 1, n, f_);
        size_t count = 0;
        while (count < n) {
            const size_t end = count + fread(p + count, 1, n - count, f_);
            if (end == count) break;
            // Drops each CR whose LF follows, in place; a CR that ends the
            // block looks at the stream's next byte.
            for (size_t i = count; i < end; i++) {
                char c = p[i];
                if (c == '\r') {
                    if (i + 1 < end) {
                        if (p[i + 1] == '\n') continue;
                    } else {
                        int next = getc(f_);
                        if (next == '\n') c = '\n';
                        else if (next != EOF) ungetc(next, f_);
                    }
                }
                p[count++] = c;
            }
        }
        return count;
    }

private:
    FILE* f_;
    bool text_;
};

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

FileHandle* CheckOpenHandle(lua_State* L, int idx) {
    FileHandle* h = CheckHandle(L, idx);
    if (h->f == nullptr) luaL_error(L, "attempt to use a closed file");
    return h;
}

FILE* CheckOpenFile(lua_State* L, int idx) {
    return CheckOpenHandle(L, idx)->f;
}

FileHandle* NewHandle(lua_State* L) {
    FileHandle* h = static_cast<FileHandle*>(lua_newuserdata(L, sizeof(FileHandle)));
    h->f = nullptr;  // closed until a stream is stored
    h->pipe = false;
    h->text = true;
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
    h->text = IsTextMode(mode);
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
    h->text = IsTextMode(mode);
    return h->f == nullptr ? PushResult(L, false, command) : 1;
}

int io_tmpfile(lua_State* L) {
    FileHandle* h = NewHandle(L);
    h->f = tmpfile();  // binary, for reading and writing
    h->text = false;
    return h->f == nullptr ? PushResult(L, false, nullptr) : 1;
}

FileHandle* GetIoHandle(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, lua_upvalueindex(1));
    return CheckOpenHandle(L, -1);
}

FILE* GetIoFile(lua_State* L, const char* name) {
    return GetIoHandle(L, name)->f;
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
            h->text = IsTextMode(mode);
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
bool ReadLine(lua_State* L, Reader& r) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    bool any = false;
    int c;
    while ((c = r.Get()) != EOF) {
        any = true;
        if (c == '\n') break;
        luaL_putchar(&b, c);
    }
    luaL_pushresult(&b);
    return any;
}

// Reads up to n bytes; true when n was 0 or something was read.
bool ReadChars(lua_State* L, Reader& r, size_t n) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t total = 0;
    size_t rlen = LUAL_BUFFERSIZE;
    size_t nr;
    do {
        char* p = luaL_prepbuffer(&b);
        if (rlen > n) rlen = n;
        nr = r.Read(p, rlen);
        luaL_addsize(&b, nr);
        total += nr;
        n -= nr;
    } while (n > 0 && nr == rlen);
    luaL_pushresult(&b);
    return n == 0 || total > 0;
}

bool TestEof(lua_State* L, Reader& r) {
    int c = r.Get();
    r.Unget(c);
    lua_pushlstring(L, nullptr, 0);
    return c != EOF;
}

// Reads a decimal number the way scanf's "%lf" does for decimal text: white
// space, an optional sign, digits with an optional point, an optional
// exponent. The point is "." whatever the C library's locale says, as in
// the language's own numerals. Hexadecimal forms, "inf" and "nan" are not
// numbers here.
bool ReadNumber(lua_State* L, Reader& r) {
    std::string text;
    int c;
    do c = r.Get();
    while (c != EOF && isspace(c));
    auto take = [&]() {
        text.push_back(static_cast<char>(c));
        c = r.Get();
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
    r.Unget(c);
    if (!ok) {
        lua_pushnil(L);  // the place of the result, like every other failed read
        return false;
    }
    lua_Number value = 0;
    base::ReadNumberText(text, value);
    lua_pushnumber(L, value);
    return true;
}

// Reads one character of wide text: the stream's bytes decoded with the C
// library's multibyte conversion of the current locale. Bytes it cannot
// decode stand for themselves; characters beyond 16 bits become surrogate
// pairs. Stores the 16-bit units and answers their number (0 at the end).
constexpr int kMaxWideUnits = MB_LEN_MAX + 1;

int ReadWideChar(Reader& reader, lua_WChar units[kMaxWideUnits]) {
    mbstate_t state{};
    unsigned char bytes[MB_LEN_MAX];
    int n = 0;
    for (;;) {
        int c = reader.Get();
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
            reader.Unget(bytes[n - 1]);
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

bool WideReadLine(lua_State* L, Reader& r) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    size_t count = 0;
    bool any = false;
    lua_WChar units[kMaxWideUnits];
    while (int n = ReadWideChar(r, units)) {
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
void WideReadAll(lua_State* L, Reader& r) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    size_t count = 0;
    unsigned char bytes[LUAL_BUFFERSIZE];
    size_t carry = 0;
    for (;;) {
        size_t nr = r.Read(reinterpret_cast<char*>(bytes) + carry, sizeof bytes - carry);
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

bool ReadWideOption(lua_State* L, Reader& r, int n) {
    const lua_WChar* p = lua_towstring(L, n);
    if (p[0] != u'*') luaL_error(L, "invalid `read' option");
    switch (p[1]) {
        case u'n': return ReadNumber(L, r);
        case u'l': return WideReadLine(L, r);
        case u'a': WideReadAll(L, r); return true;
        case u'w': ObsoleteWordOption(L);
        default: luaL_argerror(L, n, "invalid format"); return false;
    }
}

bool ReadOption(lua_State* L, Reader& r, int n) {
    switch (lua_type(L, n)) {
        case LUA_TNUMBER: {
            lua_Number d = lua_tonumber(L, n);
            size_t l = (d >= 1) ? (d < 4294967296.0 ? static_cast<size_t>(d) : SIZE_MAX) : 0;
            return l == 0 ? TestEof(L, r) : ReadChars(L, r, l);
        }
        case LUA_TWSTRING:
            return ReadWideOption(L, r, n);
        default: {
            const char* p = lua_type(L, n) == LUA_TSTRING ? lua_tostring(L, n) : nullptr;
            luaL_argcheck(L, p && p[0] == '*', n, "invalid option");
            switch (p[1]) {
                case 'n': return ReadNumber(L, r);
                case 'l': return ReadLine(L, r);
                case 'a': ReadChars(L, r, SIZE_MAX); return true;
                case 'w': ObsoleteWordOption(L);
                default: luaL_argerror(L, n, "invalid format"); return false;
            }
        }
    }
}

// Reads by the options at first..last; the results go on top of the stack.
int GenericRead(lua_State* L, const FileHandle& h, int first, int last) {
    Reader r(h);
    int nargs = last - first + 1;
    bool success;
    int n;
    if (nargs == 0) {  // one line
        success = ReadLine(L, r);
        n = first + 1;
    } else {
        // room for every result and for the buffers' pieces
        luaL_checkstack(L, nargs + LUA_MINSTACK, "too many arguments");
        success = true;
        for (n = first; nargs-- && success; n++) success = ReadOption(L, r, n);
    }
    if (!success) {
        lua_pop(L, 1);  // the failing option gives nil
        lua_pushnil(L);
    }
    return n - first;
}

int io_read(lua_State* L) {
    int last = lua_gettop(L);
    return GenericRead(L, *GetIoHandle(L, kIoInput), 1, last);
}

int f_read(lua_State* L) {
    return GenericRead(L, *CheckOpenHandle(L, 1), 2, lua_gettop(L));
}

// The iterator of lines; upvalues: the "FILE*" metatable, the handle and
// whether the iterator opened the file (and closes it at the end).
int io_readline(lua_State* L) {
    FileHandle* h = static_cast<FileHandle*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (h == nullptr || h->f == nullptr) luaL_error(L, "file is already closed");
    Reader r(*h);
    if (ReadLine(L, r)) return 1;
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
    h->f = fopen(filename, "r");  // text mode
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
    luaopen_os(L);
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
