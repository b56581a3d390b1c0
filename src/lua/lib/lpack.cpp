// string.pack and string.unpack: binary records described by a format of
// items (an optional `w' prefix for wide strings, a code letter and an
// optional count), little-endian unless the format switches to big-endian.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "base/bytes/byte_order.h"
#include "lua/lauxlib.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

using lua::lib::kMaxResultSize;
using lua::lib::NumberToBits32;

// One item of a format.
struct FormatItem {
    bool wide = false;
    char code = '\0';
    int count = 1;  // 0 and no count both mean 1
};

// Reads format items one by one.
class FormatReader {
public:
    // Keeps pointers into the caller's text without copying it, so the text must outlive the
    // reader. The end is found by length, so a zero byte is read as an ordinary code.
    FormatReader(const char* f, size_t len) : mPos(f), mEnd(f + len) {}

    bool AtEnd() const { return mPos >= mEnd; }

    // Reads the optional wide prefix and the code letter; false at the end.
    bool ReadCode(FormatItem* item) {
        *item = FormatItem();
        // The item was reset first, so no prefix or count of the previous item carries over.
        if (AtEnd()) return false;
        if (*mPos == 'w') {
            item->wide = true;
            ++mPos;
            // A lone `w' at the end of the format is dropped without an error.
            if (AtEnd()) return false;
        }
        item->code = *mPos++;
        return true;
    }

    // Reads a decimal number when digits follow; saturates instead of overflowing.
    bool ReadNumber(int* value) {
        // isdigit is undefined for negative values, which a plain char above 127 may have; hence
        // the cast. When no digit follows, value is left untouched, and callers rely on that for
        // their defaults.
        if (AtEnd() || !isdigit(static_cast<unsigned char>(*mPos))) return false;
        int64_t n = 0;
        while (!AtEnd() && isdigit(static_cast<unsigned char>(*mPos))) {
            n = n * 10 + (*mPos++ - '0');
            // Clamping after each digit keeps the next n * 10 + 9 far inside 64 bits, while the
            // loop still consumes the whole number.
            if (n > INT_MAX) n = INT_MAX;
        }
        *value = static_cast<int>(n);
        return true;
    }

    void ReadCount(FormatItem* item) {
        int n;
        // A zero is consumed but changes nothing: `i0' acts as `i', while `i3' stands for three
        // items.
        if (ReadNumber(&n) && n > 0) item->count = n;
    }

    bool Accept(char c) {
        // Consumes the character only on a match, so a failed test leaves the reader where it was.
        if (AtEnd() || *mPos != c) return false;
        ++mPos;
        return true;
    }

private:
    const char* mPos;
    const char* mEnd;
};

// Blanks, commas and the byte-order codes (`<' little-endian, `>' big-endian,
// `=' the machine's own order, which is little-endian) pack and unpack
// nothing; answers whether the code is one of them, after setting the order.
bool ApplyLayoutCode(char code, base::ByteOrder& order) {
    switch (code) {
        case ' ':
        case ',': return true;
        case '<':
        case '=': order = base::ByteOrder::kLittleEndian; return true;
        case '>': order = base::ByteOrder::kBigEndian; return true;
        default: return false;
    }
}

void BadCode(lua_State* L, char c) {
    char msg[] = "bad code `?'";
    // Overwrites the question mark: counting back from the array's size, the closing null, the
    // quote and the mark are the last three characters.
    msg[sizeof msg - 3] = c;
    luaL_argerror(L, 1, msg);
}

// Width in bytes of a number code, or 0 for a code that is not a number.
int NumberWidth(char code) {
    switch (code) {
        case 'b':
        case 'c':
        case 'B': return 1;
        case 'h':
        case 'H': return 2;
        // `l' and `L' are four bytes on every machine, whatever the size of a C long.
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'f': return 4;
        case 'd':
        case 'n': return 8;
        // Callers also use the 0 as a test for "not a number code".
        default: return 0;
    }
}

// Width in bytes of the length field of a counted string code, or 0.
int LengthFieldWidth(char code) {
    switch (code) {
        case 'p': return 1;
        case 'P': return 2;
        case 'a': return 4;
        // `z' and `A' end here too: they are string codes but store no length.
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// pack

// The largest record size `@' takes. A record is a block of a binary file or
// message; a larger size is a slip of the format, which would have one call
// fill gigabytes that nothing can stop.
constexpr int kMaxRecordSize = 1 << 24;

// Turns the Lua arguments after the format into one byte string. Run walks the format once, and
// PackOne consumes one argument per repetition and appends to mOut. The byte order and the record
// state last from item to item, so a `<' or `>' affects only what follows it.
class Packer {
public:
    explicit Packer(lua_State* L) : mL(L) {}

    void Run(const char* f, size_t flen) {
        FormatReader reader(f, flen);
        FormatItem item;
        while (reader.ReadCode(&item)) {
            // Handled before ReadCount because the digits after `@' are a record size, not a
            // repeat count.
            if (item.code == '@') {
                Record(reader);
                continue;
            }
            // Read even for layout codes, so that digits after a blank or `<' are swallowed rather
            // than taken for codes themselves.
            reader.ReadCount(&item);
            if (ApplyLayoutCode(item.code, mOrder)) continue;
            // The code is checked before any argument is touched, so PackOne sees known codes only
            // and may send whatever is not a number to PackString.
            if (NumberWidth(item.code) == 0 && LengthFieldWidth(item.code) == 0 && item.code != 'A' &&
                item.code != 'z')
                BadCode(mL, item.code);
            // The count repeats the item for strings as well: `A3' takes three whole arguments
            // here, whereas Unpacker reads `A3' as one string of length three.
            for (int i = 0; i < item.count; i++) PackOne(item);
        }
    }

    // The reference is into the packer itself, so it is valid only while the packer lives.
    const std::string& Output() const { return mOut; }

private:
    void Reserve(size_t more) {
        // Written as a subtraction so that the sum cannot wrap. It relies on mOut never exceeding
        // the limit, which holds because each append is checked first.
        if (more > kMaxResultSize - mOut.size()) luaL_error(mL, "resulting string too large");
    }

    void PutBits(uint64_t bits, int size) {
        // The size must be 1 to 8, the room in the local buffer.
        Reserve(static_cast<size_t>(size));
        uint8_t bytes[8];
        base::StoreUnsigned({bytes, static_cast<size_t>(size)}, bits, mOrder);
        mOut.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    }

    void PutUnits(const lua_WChar* s, size_t n) {
        // Compares in units, as doubling n could overflow. The whole string is checked before its
        // first unit is written.
        if (n > (kMaxResultSize - mOut.size()) / 2) luaL_error(mL, "resulting string too large");
        for (size_t i = 0; i < n; i++) PutBits(s[i], 2);
    }

    void PutBytes(const char* s, size_t n) {
        Reserve(n);
        mOut.append(s, n);
    }

    // `@N[:F]' opens a record of N bytes filled with F; the next `@' closes it.
    void Record(FormatReader& reader) {
        // A size of 0 means that no record is open, so `@' without a number, or `@0', opens
        // nothing.
        if (mRecordSize == 0) {
            int size = 0;
            reader.ReadNumber(&size);
            if (size > kMaxRecordSize) luaL_argerror(mL, 1, "record size too large");
            int fill = 0;
            // Without a number after the colon the fill stays 0. Only the low byte counts: 255
            // fills with 0xFF, 256 with 0.
            if (reader.Accept(':')) reader.ReadNumber(&fill);
            mRecordSize = static_cast<size_t>(size);
            mRecordFill = static_cast<char>(fill & 0xFF);
            // Remembers where the record begins in the output; its length is later measured from
            // here.
            mRecordMark = mOut.size();
            return;
        }
        size_t written = mOut.size() - mRecordMark;
        // Only short records are padded; longer content is left uncut. With `@8:255' and three
        // bytes written, five bytes of 0xFF are added.
        if (written < mRecordSize) {
            size_t pad = mRecordSize - written;
            Reserve(pad);
            mOut.append(pad, mRecordFill);
        }
    }

    void PackOne(const FormatItem& item) {
        // Advances before the value is read, so every repetition moves on by exactly one argument,
        // whatever its type.
        int arg = mArg++;
        switch (item.code) {
            case 'b':
            case 'c':
            case 'h':
            case 'H':
            case 'i':
            case 'I':
            case 'l':
            case 'L':
                // Signed and unsigned codes share this path because their stored bits are the
                // same; the difference matters only when unpacking.
                PutBits(NumberToBits32(luaL_checknumber(mL, arg)), NumberWidth(item.code));
                return;
            case 'f': {
                lua_Number d = luaL_checknumber(mL, arg);
                float v;
                // Converting a double beyond the range of float is undefined, so such values
                // become infinities first. Not-a-number fails both tests and goes through the
                // plain conversion.
                if (d > 3.4028234663852886e38)
                    v = HUGE_VALF;
                else if (d < -3.4028234663852886e38)
                    v = -HUGE_VALF;
                else
                    v = static_cast<float>(d);
                uint32_t bits;
                // Copies the representation; reading the float through an integer pointer would
                // break the aliasing rules.
                memcpy(&bits, &v, sizeof bits);
                PutBits(bits, 4);
                return;
            }
            case 'd':
            case 'n': {
                lua_Number d = luaL_checknumber(mL, arg);
                uint64_t bits;
                memcpy(&bits, &d, sizeof bits);
                PutBits(bits, 8);
                return;
            }
            case 'B':
                // Strict on purpose of the type: nil or a number is refused, not converted by
                // truth value.
                if (lua_type(mL, arg) != LUA_TBOOLEAN) luaL_error(mL, "expected a boolean");
                PutBits(lua_toboolean(mL, arg) ? 1 : 0, 1);
                return;
            default:
                PackString(item, arg);
        }
    }

    void PackString(const FormatItem& item, int arg) {
        int lengthWidth = LengthFieldWidth(item.code);
        if (item.wide) {
            size_t n;
            const lua_WChar* ws = luaL_checklwstring(mL, arg, &n);
            // The length field of a wide string counts 16-bit units, not bytes: three units give a
            // field of 3 followed by six bytes.
            if (lengthWidth > 0) PutBits(n, lengthWidth);
            PutUnits(ws, n);
            // The terminator is as wide as the units, two zero bytes.
            if (item.code == 'z') PutBits(0, 2);
        } else {
            size_t n;
            const char* s = luaL_checklstring(mL, arg, &n);
            if (lengthWidth > 0) PutBits(n, lengthWidth);
            PutBytes(s, n);
            // Zeros inside the string were copied as they are, so unpacking with `z' stops at the
            // first of them.
            if (item.code == 'z') PutBits(0, 1);
        }
    }

    lua_State* mL;
    std::string mOut;
    // Stack index of the next value; index 1 holds the format.
    int mArg = 2;
    base::ByteOrder mOrder = base::ByteOrder::kLittleEndian;
    size_t mRecordSize = 0;
    size_t mRecordMark = 0;
    char mRecordFill = 0;
};

int l_pack(lua_State* L) {
    size_t flen;
    const char* f = luaL_checklstring(L, 1, &flen);
    Packer packer(L);
    bool outOfMemory = false;
    try {
        packer.Run(f, flen);
    } catch (const std::bad_alloc&) {
        // Only notes the failure, so that the Lua error is raised after the handler has ended.
        outOfMemory = true;
    }
    if (outOfMemory) return luaL_error(L, "not enough memory");
    // Passes the size explicitly, since packed data may hold zero bytes.
    lua_pushlstring(L, packer.Output().data(), packer.Output().size());
    return 1;
}

// ---------------------------------------------------------------------------
// unpack

class Unpacker {
public:
    // The data is not copied and must stay alive during Run. pos must not exceed len, or the
    // unsigned subtraction in Left would wrap; l_unpack checks this beforehand.
    Unpacker(lua_State* L, const char* data, size_t len, size_t pos)
        : mL(L), mData(reinterpret_cast<const unsigned char*>(data)), mLen(len), mPos(pos) {}

    // Reads the items; stops quietly where the data ends.
    void Run(const char* f, size_t flen) {
        FormatReader reader(f, flen);
        FormatItem item;
        while (reader.ReadCode(&item)) {
            reader.ReadCount(&item);
            if (ApplyLayoutCode(item.code, mOrder)) continue;
            switch (item.code) {
                case 'A':
                    // Here the count is the length of a single string, so `A5' pushes one
                    // five-byte string and must not enter the repeat loop below.
                    if (!UnpackFixedString(item)) return;
                    continue;
                default:
                    if (NumberWidth(item.code) == 0 && LengthFieldWidth(item.code) == 0 && item.code != 'z')
                        BadCode(mL, item.code);
                    // Each repetition pushes one value. When the data runs out, the values already
                    // pushed remain, and mPos stays just after the last complete item.
                    for (int i = 0; i < item.count; i++)
                        if (!UnpackOne(item)) return;
            }
        }
    }

    size_t Position() const { return mPos; }

private:
    // Needs mPos <= mLen, which holds because every read is preceded by a check against this
    // value.
    size_t Left() const { return mLen - mPos; }

    uint64_t GetBits(int size) {
        // Makes no bounds check of its own; callers must have compared the size with Left.
        const uint64_t bits = base::LoadUnsigned({mData + mPos, static_cast<size_t>(size)}, mOrder);
        mPos += static_cast<size_t>(size);
        return bits;
    }

    void PushUnits(size_t n) {
        // The units are assembled one by one because their byte order depends on the format and
        // the data may not be aligned for 16-bit access. The buffer is reused by later wide
        // strings.
        mScratch.resize(n);
        for (size_t i = 0; i < n; i++) mScratch[i] = static_cast<lua_WChar>(GetBits(2));
        lua_pushlwstring(mL, mScratch.data(), n);
    }

    void PushBytes(size_t n) {
        lua_pushlstring(mL, reinterpret_cast<const char*>(mData + mPos), n);
        mPos += n;
    }

    bool UnpackFixedString(const FormatItem& item) {
        size_t n = static_cast<size_t>(item.count);
        if (item.wide) {
            // Halves what is left instead of doubling n: seven bytes hold three units, so `wA4'
            // fails there.
            if (Left() / 2 < n) return false;
            PushUnits(n);
        } else {
            if (Left() < n) return false;
            PushBytes(n);
        }
        return true;
    }

    bool UnpackOne(const FormatItem& item) {
        int width = NumberWidth(item.code);
        if (width > 0) {
            // Tested before reading, so a number cut off by the end of the data leaves the
            // position at its first byte.
            if (Left() < static_cast<size_t>(width)) return false;
            uint64_t bits = GetBits(width);
            switch (item.code) {
                // The inner cast decides the sign: `b' is unsigned and `c' signed, so the byte
                // 0xFF gives 255 for the one and -1 for the other. The wider codes pair up
                // likewise, lower case being signed.
                case 'b': lua_pushnumber(mL, static_cast<lua_Number>(static_cast<uint8_t>(bits))); break;
                case 'c': lua_pushnumber(mL, static_cast<lua_Number>(static_cast<int8_t>(bits))); break;
                case 'h': lua_pushnumber(mL, static_cast<lua_Number>(static_cast<int16_t>(bits))); break;
                case 'H': lua_pushnumber(mL, static_cast<lua_Number>(static_cast<uint16_t>(bits))); break;
                case 'i':
                case 'l': lua_pushnumber(mL, static_cast<lua_Number>(static_cast<int32_t>(bits))); break;
                case 'I':
                case 'L': lua_pushnumber(mL, static_cast<lua_Number>(static_cast<uint32_t>(bits))); break;
                case 'f': {
                    uint32_t b32 = static_cast<uint32_t>(bits);
                    float v;
                    memcpy(&v, &b32, sizeof v);
                    lua_pushnumber(mL, static_cast<lua_Number>(v));
                    break;
                }
                // Any nonzero byte reads as true, not just the 1 that Packer writes.
                case 'B': lua_pushboolean(mL, bits != 0); break;
                default: {  // 'd', 'n'
                    double v;
                    memcpy(&v, &bits, sizeof v);
                    lua_pushnumber(mL, v);
                }
            }
            return true;
        }
        if (item.code == 'z') return UnpackZeroTerminated(item.wide);
        return UnpackCounted(item);
    }

    // A string up to the next zero byte (or unit), which is skipped; the end of
    // the data also ends the string.
    bool UnpackZeroTerminated(bool wide) {
        if (wide) {
            // With no room for a unit this is the end of the data, not an empty string.
            if (Left() < 2) return false;
            // Counts units before the zero one. Both bytes are ORed, so the test works in either
            // byte order, and the bound on n + 1 keeps the pair inside the data. The bytes 41 00
            // 00 00 give n = 1.
            size_t n = 0;
            while ((n + 1) * 2 <= Left() && (mData[mPos + 2 * n] | mData[mPos + 2 * n + 1]) != 0) n++;
            PushUnits(n);
            // Skips the terminator if there is one; an odd last byte is left unread.
            if (Left() >= 2) mPos += 2;
        } else {
            if (Left() < 1) return false;
            const void* zero = memchr(mData + mPos, 0, Left());
            size_t n = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - (mData + mPos)) : Left();
            PushBytes(n);
            // False only when the string ran to the end of the data, where there is no zero to
            // skip.
            if (Left() >= 1) mPos += 1;
        }
        return true;
    }

    // A length field, then that many bytes (or units).
    bool UnpackCounted(const FormatItem& item) {
        int width = LengthFieldWidth(item.code);
        if (Left() < static_cast<size_t>(width)) return false;
        size_t start = mPos;
        uint64_t n = GetBits(width);
        // The length field has at most 32 bits, so doubling it cannot overflow 64.
        uint64_t need = item.wide ? n * 2 : n;
        if (Left() < need) {
            // Goes back to before the length field, so the reported position is the start of the
            // incomplete string and a script can retry from there with more data.
            mPos = start;
            return false;
        }
        if (item.wide)
            PushUnits(static_cast<size_t>(n));
        else
            PushBytes(static_cast<size_t>(n));
        return true;
    }

    lua_State* mL;
    const unsigned char* mData;
    size_t mLen;
    size_t mPos;  // 0-based read position
    base::ByteOrder mOrder = base::ByteOrder::kLittleEndian;
    std::u16string mScratch;
};

int l_unpack(lua_State* L) {
    size_t len, flen;
    const char* data = luaL_checklstring(L, 1, &len);
    const char* f = luaL_checklstring(L, 2, &flen);
    lua_Number start = luaL_optnumber(L, 3, 1);
    // Fills a missing position with nil and drops extra arguments, so the position result is
    // always in slot 4 and the unpacked values follow it.
    lua_settop(L, 3);
    lua_pushnil(L);  // the place of the position, filled in at the end
    // The range test comes before the cast, which is undefined for huge values. Not-a-number fails
    // it and becomes 0; 2.7 becomes 2.
    int64_t first = (start >= 1 && start < 9.0e15) ? static_cast<int64_t>(start) : 0;
    // A start just past the end is allowed: with four bytes, 5 reads nothing and returns 5, while
    // 6 is turned away here.
    if (first < 1 || static_cast<uint64_t>(first - 1) > len) {
        // nothing can be read from there
        lua_pushnumber(L, std::trunc(start));
        lua_replace(L, 4);
        return 1;
    }
    Unpacker unpacker(L, data, len, static_cast<size_t>(first - 1));
    bool outOfMemory = false;
    try {
        unpacker.Run(f, flen);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (outOfMemory) return luaL_error(L, "not enough memory");
    // Back to a 1-based position, that of the next unread byte, which can be passed as the third
    // argument of the next call.
    lua_pushnumber(L, static_cast<lua_Number>(unpacker.Position() + 1));
    lua_replace(L, 4);
    // Everything above the three arguments is returned, position first: two unpacked values make
    // the top 6, hence three results.
    return lua_gettop(L) - 3;
}

const luaL_reg kPackLib[] = {
    {"pack", l_pack},
    {"unpack", l_unpack},
    {nullptr, nullptr},
};

}  // namespace

LUALIB_API int luaopen_pack(lua_State* L) {
    // Registers under the string library's name, so luaL_openlib adds both functions to that table
    // if it already exists.
    luaL_openlib(L, LUA_STRLIBNAME, kPackLib, 0);
    return 1;
}
