// Formatting of one string.format item without the C library's printf: the
// conversions %d %i %o %u %x %X %c %s %e %E %f %g %G with their flags, width and
// precision, written byte for byte as printf writes them in the C locale,
// whatever locale the process has set: a number's text always has "." as its
// point, so that the language reads it back. Floating values use exact integer
// arithmetic where it reaches and std::to_chars elsewhere; both give the digits
// printf gives.
#ifndef LUA_LIB_LFORMATITEM_H
#define LUA_LIB_LFORMATITEM_H

#include <cstddef>
#include <cstdint>

namespace lua::lib {

// Room every item needs: widths and precisions have at most two digits, so
// the longest item is a %f of the largest double with 99 decimals (410 bytes).
constexpr size_t kMaxFormatItem = 512;

// One parsed conversion item of a format string.
struct FormatSpec {
    bool left = false;   // '-': pad on the right
    bool plus = false;   // '+': sign on non-negative values too
    bool space = false;  // ' ': a space where there is no sign
    bool alt = false;    // '#': alternative form
    bool zero = false;   // '0': pad numbers with zeros after the sign
    int width = 0;
    int precision = -1;  // -1 when none is given
    char conversion = '\0';
};

// %d and %i. Writes at most kMaxFormatItem bytes to out; answers the length.
size_t FormatSigned(const FormatSpec& item, int32_t value, char* out);

// %o, %u, %x and %X.
size_t FormatUnsigned(const FormatSpec& item, uint32_t value, char* out);

// %c: the low byte of value.
size_t FormatChar(const FormatSpec& item, int32_t value, char* out);

// %s of a text of len bytes (a zero byte ends it, as for printf). The caller
// keeps len below 100 unless the item has a precision.
size_t FormatText(const FormatSpec& item, const char* text, size_t len, char* out);

// %e, %E, %f, %g and %G.
size_t FormatFloat(const FormatSpec& item, double value, char* out);

}  // namespace lua::lib

#endif
