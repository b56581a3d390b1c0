#include "lua/lib/lformatitem.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "base/text/number_text.h"

namespace lua::lib {
namespace {

using uint128 = unsigned __int128;

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull,
                               10000000000000000000ull};
constexpr int kMaxPow10 = 19;

int DecimalLength(uint64_t value) {
    value |= 1;  // zero has one digit; no power of ten above 1 is odd
    int guess = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;  // bits * log10(2)
    return guess + (value >= kPow10[guess] ? 1 : 0);
}

// Writes the decimal digits of value so that they end at end.
void WriteDecimal(uint64_t value, char* end) {
    while (value >= 100) {
        unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (value >= 10) {
        unsigned pair = static_cast<unsigned>(value) * 2;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    } else {
        *--end = static_cast<char>('0' + value);
    }
}

char* Fill(char* p, char c, size_t n) {
    for (size_t i = 0; i < n; i++) *p++ = c;
    return p;
}

// Lays out one item: [spaces] prefix [zeros] body [spaces], where write_body
// writes the body_len bytes of the body at the position it is given. The width
// is made up with zeros after the prefix when zero_pad is set and the item is
// not left-justified, else with spaces on the side away from the justification.
template <typename WriteBody>
size_t Layout(const FormatSpec& item, const char* prefix, size_t prefix_len, size_t zeros, size_t body_len,
              bool zero_pad, char* out, WriteBody write_body) {
    size_t content = prefix_len + zeros + body_len;
    size_t width = static_cast<size_t>(item.width);
    size_t pad = width > content ? width - content : 0;
    char* p = out;
    if (!item.left) {
        if (zero_pad)
            zeros += pad;
        else
            p = Fill(p, ' ', pad);
        pad = 0;
    }
    for (size_t i = 0; i < prefix_len; i++) *p++ = prefix[i];
    p = Fill(p, '0', zeros);
    write_body(p);
    p = Fill(p + body_len, ' ', pad);
    return static_cast<size_t>(p - out);
}

char SignOf(const FormatSpec& item, bool negative) {
    if (negative) return '-';
    if (item.plus) return '+';
    if (item.space) return ' ';
    return '\0';
}

// The zeros that the precision of an integer conversion adds in front of
// digit_count digits.
size_t PrecisionZeros(const FormatSpec& item, size_t digit_count) {
    size_t precision = item.precision > 0 ? static_cast<size_t>(item.precision) : 0;
    return precision > digit_count ? precision - digit_count : 0;
}

// Writes value in base 2^shift (octal or hexadecimal) so that it ends at end.
void WritePowerOfTwoBase(uint32_t value, unsigned shift, const char* digits, char* end) {
    unsigned mask = (1u << shift) - 1;
    do {
        *--end = digits[value & mask];
        value >>= shift;
    } while (value != 0);
}

size_t PowerOfTwoLength(uint32_t value, unsigned shift) {
    size_t n = 1;
    while (value >>= shift) n++;
    return n;
}

// ---------------------------------------------------------------------------
// Floating values. A finite double is m * 2^e with an integer m below 2^53;
// for moderate values and precisions the decimal digits printf shows are a
// correctly rounded integer that 128-bit arithmetic computes exactly. The rest
// goes through std::to_chars.

struct Binary {
    uint64_t m;
    int e;
};

Binary Decompose(double a) {
    uint64_t bits = std::bit_cast<uint64_t>(a);
    uint64_t fraction = bits & ((1ull << 52) - 1);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) return {fraction, -1074};
    return {fraction | (1ull << 52), biased - 1075};
}

// Rounds a * 10^p to the nearest integer, ties to even (printf's rounding of
// the exact binary value). Answers false when the fast arithmetic does not
// cover a (2^53 or more), p (beyond +-19) or the result (2^63 or more).
bool ScaledRound(double a, int p, uint64_t* q) {
    Binary b = Decompose(a);
    if (b.m == 0) {
        *q = 0;
        return true;
    }
    if (b.e > 0 || p > kMaxPow10 || p < -kMaxPow10) return false;
    int k = -b.e;  // a = m / 2^k
    uint128 quotient;
    uint128 remainder;
    uint128 half;  // the remainder of an exact tie
    if (p >= 0) {
        uint128 scaled = static_cast<uint128>(b.m) * kPow10[p];  // below 2^117
        if (k >= 118) {  // a * 10^p is below one half
            *q = 0;
            return true;
        }
        if (k == 0) {  // an integer: nothing to round
            quotient = scaled;
            remainder = 0;
            half = 1;
        } else {
            quotient = scaled >> k;
            remainder = scaled & ((static_cast<uint128>(1) << k) - 1);
            half = static_cast<uint128>(1) << (k - 1);
        }
    } else {
        // a * 10^p >= 1/2 needs k < 53 here; a smaller value rounds to zero.
        if (k >= 64) {
            *q = 0;
            return true;
        }
        uint128 divisor = static_cast<uint128>(kPow10[-p]) << k;
        quotient = b.m / divisor;
        remainder = b.m - quotient * divisor;
        remainder *= 2;  // compared with the divisor, which may be odd
        half = divisor;
    }
    if (quotient >= (static_cast<uint128>(1) << 63)) return false;
    uint64_t result = static_cast<uint64_t>(quotient);
    if (remainder > half || (remainder == half && (result & 1) != 0)) result++;
    *q = result;
    return true;
}

// The decimal exponent X and the digits q of a (not zero) rounded to digits
// significant digits: q has exactly that many digits and a ~ q * 10^(X -
// digits + 1). Answers false outside the fast arithmetic (subnormal values,
// whose scale lies far beyond it, among them).
bool SignificantDigits(double a, int digits, int* exponent, uint64_t* q) {
    if (digits > kMaxPow10 - 1) return false;
    Binary b = Decompose(a);
    int e2 = b.e + 52;           // a lies in [2^e2, 2^(e2+1)) when normal
    int x = (e2 * 78913) >> 18;  // floor(e2 * log10(2)): X or X - 1
    if (x >= 0 && x < kMaxPow10 && a >= static_cast<double>(kPow10[x + 1])) x++;
    for (int tries = 0; tries < 4; tries++) {
        if (!ScaledRound(a, digits - 1 - x, q)) return false;
        if (*q >= kPow10[digits])
            x++;  // rounding carried into one more digit, or the estimate was low
        else if (*q < kPow10[digits - 1])
            x--;
        else {
            *exponent = x;
            return true;
        }
    }
    return false;
}

// Writes q as a fixed-point number with decimals digits after the point
// ("0.05" for q = 5, decimals = 2); answers its length.
size_t FixedLength(uint64_t q, int decimals) {
    int n = DecimalLength(q);
    if (n <= decimals) n = decimals + 1;
    return static_cast<size_t>(n + (decimals > 0 ? 1 : 0));
}

void WriteFixed(uint64_t q, int decimals, size_t length, char* out) {
    char* p = out + length;
    if (decimals > 0) {
        for (int i = 0; i < decimals; i++) {
            *--p = static_cast<char>('0' + q % 10);
            q /= 10;
        }
        *--p = '.';
    }
    WriteDecimal(q, p);
}

// The exponent part: e or E, its sign and at least two digits.
size_t ExponentLength(int exponent) {
    int magnitude = exponent < 0 ? -exponent : exponent;
    return magnitude >= 100 ? 5 : 4;
}

void WriteExponent(int exponent, char letter, size_t length, char* out) {
    out[0] = letter;
    out[1] = exponent < 0 ? '-' : '+';
    WriteDecimal(static_cast<uint64_t>(exponent < 0 ? -exponent : exponent), out + length);
    if (length == 4 && (exponent > -10 && exponent < 10)) out[2] = '0';
}

// d.ddd followed by the exponent: q holds the significant digits (count of
// them), the first one before the point.
size_t ScientificLength(int count, int exponent) {
    return static_cast<size_t>(count + (count > 1 ? 1 : 0)) + ExponentLength(exponent);
}

void WriteScientific(uint64_t q, int count, int exponent, char letter, char* out) {
    size_t mantissa = static_cast<size_t>(count + (count > 1 ? 1 : 0));
    WriteFixed(q, count - 1, mantissa, out);
    WriteExponent(exponent, letter, ExponentLength(exponent), out + mantissa);
}

// Drops trailing zero digits of q, at most limit of them; answers how many.
int StripZeros(uint64_t* q, int limit) {
    int n = 0;
    while (n < limit && *q % 10 == 0) {
        *q /= 10;
        n++;
    }
    return n;
}

// The body (digits, point, exponent) of a finite non-negative value by the
// exact arithmetic above; answers false where it does not apply.
template <typename Emit>
bool FastFloatBody(char conversion, int precision, double a, Emit emit) {
    char letter = (conversion == 'E' || conversion == 'G') ? 'E' : 'e';
    switch (conversion) {
        case 'f': {
            uint64_t q;
            if (precision > kMaxPow10 || !ScaledRound(a, precision, &q)) return false;
            size_t length = FixedLength(q, precision);
            emit(length, [&](char* out) { WriteFixed(q, precision, length, out); });
            return true;
        }
        case 'e':
        case 'E': {
            int exponent = 0;
            uint64_t q = 0;
            if (a != 0 && !SignificantDigits(a, precision + 1, &exponent, &q)) return false;
            if (a == 0 && precision > kMaxPow10 - 1) return false;
            size_t length = ScientificLength(precision + 1, exponent);
            emit(length, [&](char* out) { WriteScientific(q, precision + 1, exponent, letter, out); });
            return true;
        }
        default: {  // g, G
            int digits = precision == 0 ? 1 : precision;
            if (a == 0) {
                emit(1, [](char* out) { *out = '0'; });
                return true;
            }
            int exponent;
            uint64_t q;
            if (!SignificantDigits(a, digits, &exponent, &q)) return false;
            if (exponent >= -4 && exponent < digits) {
                int decimals = digits - 1 - exponent;
                decimals -= StripZeros(&q, decimals);
                size_t length = FixedLength(q, decimals);
                emit(length, [&](char* out) { WriteFixed(q, decimals, length, out); });
            } else {
                int count = digits - StripZeros(&q, digits - 1);
                size_t length = ScientificLength(count, exponent);
                emit(length, [&](char* out) { WriteScientific(q, count, exponent, letter, out); });
            }
            return true;
        }
    }
}

// The alternative form ('#') of %e, %f and %g (lower case): a point even
// where no digit follows it, and for %g the trailing zeros kept. %g is %e
// with precision P - 1 when that item's exponent X is below -4 or at least
// P, else %f with precision P - 1 - X.
std::string AlternativeFloatBody(char conversion, int precision, double a) {
    std::string body;
    if (conversion == 'g') {
        int digits = precision == 0 ? 1 : precision;
        std::string scientific = base::PrintfNumberText(a, 'e', digits - 1);
        size_t letter = scientific.find('e');
        int exponent = 0;
        const char* first = scientific.data() + letter + 1;
        if (*first == '+') first++;
        std::from_chars(first, scientific.data() + scientific.size(), exponent);
        body = exponent >= -4 && exponent < digits ? base::PrintfNumberText(a, 'f', digits - 1 - exponent)
                                                   : std::move(scientific);
    } else {
        body = base::PrintfNumberText(a, conversion, precision);
    }
    if (body.find('.') == std::string::npos) body.insert(std::min(body.find('e'), body.size()), 1, '.');
    return body;
}

}  // namespace

size_t FormatSigned(const FormatSpec& item, int32_t value, char* out) {
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    bool no_digits = magnitude == 0 && item.precision == 0;
    size_t count = no_digits ? 0 : static_cast<size_t>(DecimalLength(magnitude));
    char sign = SignOf(item, value < 0);
    return Layout(item, &sign, sign != '\0' ? 1 : 0, PrecisionZeros(item, count), count,
                  item.zero && item.precision < 0, out, [&](char* p) {
                      if (!no_digits) WriteDecimal(magnitude, p + count);
                  });
}

size_t FormatUnsigned(const FormatSpec& item, uint32_t value, char* out) {
    bool no_digits = value == 0 && item.precision == 0;
    bool zero_pad = item.zero && item.precision < 0;
    if (item.conversion == 'u') {
        size_t count = no_digits ? 0 : static_cast<size_t>(DecimalLength(value));
        return Layout(item, "", 0, PrecisionZeros(item, count), count, zero_pad, out, [&](char* p) {
            if (!no_digits) WriteDecimal(value, p + count);
        });
    }
    unsigned shift = 4;
    const char* digits = kLowerDigits;
    const char* prefix = "";
    size_t prefix_len = 0;
    if (item.conversion == 'o') {
        shift = 3;
    } else if (item.alt && value != 0) {
        prefix = item.conversion == 'x' ? "0x" : "0X";
        prefix_len = 2;
    }
    if (item.conversion == 'X') digits = kUpperDigits;
    size_t count = no_digits ? 0 : PowerOfTwoLength(value, shift);
    size_t zeros = PrecisionZeros(item, count);
    // The octal alternative form makes sure that the item starts with a zero.
    if (shift == 3 && item.alt && zeros == 0 && (count == 0 || value != 0)) zeros = 1;
    return Layout(item, prefix, prefix_len, zeros, count, zero_pad, out, [&](char* p) {
        if (!no_digits) WritePowerOfTwoBase(value, shift, digits, p + count);
    });
}

size_t FormatChar(const FormatSpec& item, int32_t value, char* out) {
    char c = static_cast<char>(static_cast<unsigned char>(value));
    return Layout(item, "", 0, 0, 1, false, out, [&](char* p) { *p = c; });
}

size_t FormatText(const FormatSpec& item, const char* text, size_t len, char* out) {
    if (item.precision >= 0 && static_cast<size_t>(item.precision) < len) len = static_cast<size_t>(item.precision);
    len = strnlen(text, len);
    return Layout(item, "", 0, 0, len, false, out, [&](char* p) { memcpy(p, text, len); });
}

size_t FormatFloat(const FormatSpec& item, double value, char* out) {
    bool upper = item.conversion == 'E' || item.conversion == 'G';
    char sign = SignOf(item, std::signbit(value));
    size_t sign_len = sign != '\0' ? 1 : 0;
    if (!std::isfinite(value)) {  // printf pads these with spaces, never zeros
        const char* word = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        return Layout(item, &sign, sign_len, 0, 3, false, out, [&](char* p) { memcpy(p, word, 3); });
    }
    double a = std::fabs(value);
    int precision = item.precision >= 0 ? item.precision : 6;
    if (!item.alt) {
        size_t length = 0;
        bool fast = FastFloatBody(item.conversion, precision, a, [&](size_t body_len, auto write_body) {
            length = Layout(item, &sign, sign_len, 0, body_len, item.zero, out, write_body);
        });
        if (fast) return length;
    }
    char conversion = upper ? static_cast<char>(item.conversion - 'A' + 'a') : item.conversion;
    std::string body =
        item.alt ? AlternativeFloatBody(conversion, precision, a) : base::PrintfNumberText(a, conversion, precision);
    if (upper) {
        for (char& c : body)
            if (c == 'e') c = 'E';
    }
    return Layout(item, &sign, sign_len, 0, body.size(), item.zero, out,
                  [&](char* p) { memcpy(p, body.data(), body.size()); });
}

}  // namespace lua::lib
