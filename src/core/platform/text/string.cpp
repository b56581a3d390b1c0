#include "core/platform/text/string.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/text/number_text.h"
#include "core/platform/text/dll_collate_handler.h"

namespace {

constexpr int kMinCapacity = 16;
constexpr size_t kStackFormatBuffer = 4096;

// The bound of texts, lowered by tests only.
std::atomic<size_t> gMaxLength{TString::kMaxLength};

// Capacities are signed 32-bit; a buffer for a longer text than the bound is
// refused before allocating, saying what was asked.
int CheckedCapacity(size_t bytes) {
  const size_t maxLength = gMaxLength.load(std::memory_order_relaxed);
  if (bytes > maxLength + 1) {
    char words[160];
    std::snprintf(
        words, sizeof words,
        "a text of %zu bytes is longer than the engine's strings hold (%zu bytes at most)",
        bytes - 1, maxLength);
    throw std::length_error(words);
  }
  return static_cast<int>(bytes);
}

int GrownCapacity(size_t bytes) {
  return std::max(CheckedCapacity(bytes), kMinCapacity);
}

unsigned char Upper(char c) {
  return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- buffer management ----------------------------------------------------

TStringData* TString::NewData(int capacity) {
  // Zero-filled, so that the last byte of every buffer stays a NUL (no
  // operation writes text there) and bytes past the end are never undefined.
  auto* data = new TStringData;
  data->text.reset(new char[capacity]());
  data->capacity = capacity;
  return data;
}

TStringData* TString::NewExactCopy(const char* text, size_t length) {
  TStringData* data = NewData(CheckedCapacity(length + 1));
  std::memcpy(data->text.get(), text, length);
  data->text[length] = '\0';
  return data;
}

void TString::Release() noexcept {
  if (mData && --mData->refCount == 0) delete mData;
  mData = nullptr;
}

void TString::Unshare() {
  if (mData && mData->refCount > 1) {
    TStringData* own = NewExactCopy(mData->text.get(), std::strlen(mData->text.get()));
    --mData->refCount;
    mData = own;
  }
}

void TString::ReplaceBuffer(int capacity) {
  const size_t length = Length();
  capacity = std::max(capacity, CheckedCapacity(length + 1));
  TStringData* fresh = NewData(capacity);
  if (mData) std::memcpy(fresh->text.get(), mData->text.get(), length + 1);
  Release();
  mData = fresh;
}

// ---- construction, assignment, release -----------------------------------

TString::TString(const char* text)
    : mData(text ? NewExactCopy(text, std::strlen(text)) : NewData(kMinCapacity)) {}

TString::TString(const char* bytes, int count) {
  const size_t n = (bytes && count > 0) ? static_cast<size_t>(count) : 0;
  mData = NewData(GrownCapacity(n + 1));
  if (n) std::memcpy(mData->text.get(), bytes, n);
  mData->text[n] = '\0';
}

TString TString::FromBytes(const char* bytes, size_t count) {
  TString text;
  const size_t n = bytes != nullptr ? count : 0;
  text.mData = NewData(GrownCapacity(n + 1));
  if (n) std::memcpy(text.mData->text.get(), bytes, n);
  return text;
}

void TString::SetMaxLengthForTest(size_t maxLength) {
  gMaxLength.store(maxLength == 0 || maxLength > kMaxLength ? kMaxLength : maxLength,
                   std::memory_order_relaxed);
}

TString::TString(const TString& other) noexcept : mData(other.mData) {
  if (mData) ++mData->refCount;
}

TString::TString(TString&& other) noexcept : mData(other.mData) { other.mData = nullptr; }

TString::~TString() { Release(); }

TString& TString::operator=(const TString& other) noexcept {
  if (mData != other.mData) {
    Release();
    mData = other.mData;
    if (mData) ++mData->refCount;
  }
  return *this;
}

TString& TString::operator=(TString&& other) noexcept {
  if (this != &other) {
    Release();
    mData = other.mData;
    other.mData = nullptr;
  }
  return *this;
}

TString& TString::operator=(const char* text) {
  TStringData* fresh = text ? NewExactCopy(text, std::strlen(text)) : NewData(kMinCapacity);
  Release();
  mData = fresh;
  return *this;
}

// ---- access and conversion ------------------------------------------------

unsigned TString::Length() const {
  return mData ? static_cast<unsigned>(std::strlen(mData->text.get())) : 0;
}

const char* TString::CStr() const { return mData ? mData->text.get() : ""; }

char TString::CharAt(unsigned index) const {
  if (!mData) return '\0';
  const char* text = mData->text.get();
  const size_t reach = static_cast<size_t>(index) + 1;
  return strnlen(text, reach) == reach ? text[index] : '\0';
}

int TString::ToInt() const {
  const char* p = CStr();
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // Saturates at the int range instead of wrapping.
  constexpr unsigned long long kLimit = static_cast<unsigned long long>(INT_MAX) + 1;
  unsigned long long magnitude = 0;
  for (; IsDigit(*p); ++p) magnitude = std::min(magnitude * 10 + (*p - '0'), kLimit);
  if (negative) return static_cast<int>(-static_cast<long long>(magnitude));
  return static_cast<int>(std::min<unsigned long long>(magnitude, INT_MAX));
}

float TString::ToFloat() const {
  // The number the C library's atof reads at the start of the text:
  // [blanks][sign] then decimal digits[.digits][e[sign]digits], or a
  // hexadecimal float 0x hexdigits[.hexdigits][p[sign]digits] (0x0.8p0 is
  // 0.5), with "." as the decimal point whatever the locale, so that a
  // script changing the locale cannot change what settings and data files
  // mean. Read straight to the nearest float: the text of the largest float
  // lies, as a double, a little above it. "inf" and "nan" read as 0: the
  // game's numbers are finite.
  const char* p = CStr();
  while (IsSpace(*p)) ++p;
  float value = 0.0f;
  base::ReadNumberText(p, value, base::NumberForms::kDecimalOrHexadecimal);
  return value;
}

// ---- search ---------------------------------------------------------------

int TString::FindChar(char c, unsigned flags, unsigned start) const {
  const unsigned length = Length();
  if (!mData || start >= length) return -1;
  const char* text = mData->text.get();
  const bool ignoreCase = flags & kIgnoreCase;
  const unsigned char wanted = ignoreCase ? Upper(c) : static_cast<unsigned char>(c);
  auto matches = [&](unsigned i) {
    const unsigned char b = ignoreCase ? Upper(text[i]) : static_cast<unsigned char>(text[i]);
    return b == wanted;
  };
  if (flags & kBackward) {
    for (int i = static_cast<int>(length - 1 - start); i >= 0; --i)
      if (matches(static_cast<unsigned>(i))) return i;
  } else {
    for (unsigned i = start; i < length; ++i)
      if (matches(i)) return static_cast<int>(i);
  }
  return -1;
}

int TString::Find(TString needle, unsigned flags, unsigned start) const {
  const unsigned length = Length();
  if (!mData || start >= length) return -1;
  const char* text = mData->text.get();
  const char* pattern = needle.CStr();
  const unsigned patternLength = needle.Length();
  const bool ignoreCase = flags & kIgnoreCase;
  auto matchesAt = [&](long long pos) {
    for (unsigned k = 0; k < patternLength; ++k) {
      const char a = text[pos + k];
      const char b = pattern[k];
      if (ignoreCase ? Upper(a) != Upper(b) : a != b) return false;
    }
    return true;
  };
  const long long last = static_cast<long long>(length) - patternLength;
  if (flags & kBackward) {
    const long long first = last - start;
    if (first >= static_cast<long long>(length)) return -1;  // lands on the NUL
    for (long long pos = first; pos >= 0; --pos)
      if (matchesAt(pos)) return static_cast<int>(pos);
  } else {
    for (long long pos = start; pos <= last; ++pos)
      if (matchesAt(pos)) return static_cast<int>(pos);
  }
  return -1;
}

// ---- new strings ----------------------------------------------------------

TString TString::operator+(const TString& other) const {
  const size_t a = Length();
  const size_t b = other.Length();
  TString result;
  result.mData = NewData(GrownCapacity(a + b + 1));
  std::memcpy(result.mData->text.get(), CStr(), a);
  std::memcpy(result.mData->text.get() + a, other.CStr(), b + 1);
  return result;
}

TString TString::operator+(char c) const {
  const size_t a = Length();
  TString result;
  result.mData = NewData(GrownCapacity(a + 2));
  std::memcpy(result.mData->text.get(), CStr(), a);
  result.mData->text[a] = c;
  result.mData->text[a + 1] = '\0';
  return result;
}

TString operator+(const char* left, const TString& right) { return TString(left) + right; }

TString TString::Substr(unsigned start, unsigned count) const {
  const unsigned length = Length();
  if (start >= length) return TString();
  const unsigned available = length - start;
  const unsigned n = std::min(count, available);
  return TString(CStr() + start, static_cast<int>(n));
}

TString TString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TString result = FormatV(format, args);
  va_end(args);
  return result;
}

TString TString::FormatV(const char* format, va_list args) {
  // One pass into a stack buffer covers the common case; longer texts are
  // measured, given an exact buffer and formatted again.
  char buffer[kStackFormatBuffer];
  va_list first;
  va_copy(first, args);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, first);
  va_end(first);
  if (written < 0) return TString("");  // an encoding error in a conversion
  if (static_cast<size_t>(written) < sizeof buffer) return TString(buffer);
  const size_t length = static_cast<size_t>(written);
  TString result;
  result.Reserve(CheckedCapacity(length + 1));
  va_list second;
  va_copy(second, args);
  std::vsnprintf(result.Buffer(), length + 1, format, second);
  va_end(second);
  return result;
}

// ---- in-place changes -----------------------------------------------------

TString& TString::operator+=(const TString& other) {
  Unshare();
  const size_t a = Length();
  const size_t b = other.Length();
  const size_t needed = a + b + 1;
  if (!mData || static_cast<size_t>(mData->capacity) < needed) {
    // `other` may be this very string: keep its text alive across the swap.
    TString keep = other;
    ReplaceBuffer(GrownCapacity(needed));
    std::memcpy(Buffer() + a, keep.CStr(), b);
  } else {
    std::memmove(Buffer() + a, other.CStr(), b);
  }
  Buffer()[a + b] = '\0';
  return *this;
}

TString& TString::operator+=(char c) {
  Append(&c, 1);
  return *this;
}

void TString::Append(const char* bytes, int count) { *this += TString(bytes, count); }

void TString::AssignFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  *this = FormatV(format, args);
  va_end(args);
}

void TString::MakeLower() {
  if (!mData) return;
  Unshare();
  for (char* p = Buffer(); *p; ++p)
    *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

unsigned TString::WriteAt(unsigned position, const void* bytes, unsigned count, bool terminate) {
  Unshare();
  // The length is counted only for a write at the end, so that building a
  // text piece by piece costs amortised linear time.
  const unsigned pos = position == kToEnd ? Length() : position;
  const size_t needed = static_cast<size_t>(pos) + count + 1;
  // The source may lie inside this string's own buffer, which may move.
  std::string copy;
  const char* source = static_cast<const char*>(bytes);
  if (mData && source >= mData->text.get() && source < mData->text.get() + mData->capacity) {
    copy.assign(source, count);
    source = copy.data();
  }
  if (!mData) {
    mData = NewData(GrownCapacity(needed));
  } else if (needed > static_cast<size_t>(mData->capacity)) {
    size_t capacity = static_cast<size_t>(mData->capacity);
    while (capacity < needed) capacity *= 2;
    ReplaceBuffer(CheckedCapacity(capacity));
  }
  // A position past the end leaves the old NUL in place: the text still ends
  // where it did.
  if (count) std::memcpy(Buffer() + pos, source, count);
  if (terminate) Buffer()[pos + count] = '\0';
  return pos + count;
}

void TString::Replace(TString find, TString replacement, unsigned flags, unsigned start) {
  Unshare();
  if (Length() == 0 && find.Length() != 0) return;
  const size_t findLength = find.Length();
  const size_t replacementLength = replacement.Length();
  const long long delta = static_cast<long long>(replacementLength) - findLength;
  // An empty find text is inserted once, even with kReplaceAll.
  const bool all = (flags & kReplaceAll) && findLength != 0;
  const bool backward = flags & kBackward;
  unsigned searchStart = start;
  for (;;) {
    const int found = Find(find, flags, searchStart);
    if (found < 0) break;
    const size_t pos = static_cast<size_t>(found);
    const size_t length = Length();
    if (delta > 0 && static_cast<size_t>(mData->capacity) < length + delta + 1)
      ReplaceBuffer(GrownCapacity(length + delta + 1));
    char* text = Buffer();
    if (delta != 0)
      std::memmove(text + pos + replacementLength, text + pos + findLength, length - pos - findLength + 1);
    std::memcpy(text + pos, replacement.CStr(), replacementLength);
    if (!all) break;
    if (backward) {
      // Go on leftwards from the replaced text: the next match must end at or
      // before it. Text to the left of pos is unchanged.
      if (pos < findLength) break;
      const size_t lastAllowed = pos - findLength;
      const size_t newLast = Length() - findLength;
      searchStart = static_cast<unsigned>(newLast - lastAllowed);
    } else {
      searchStart = static_cast<unsigned>(pos + replacementLength);
    }
  }
}

void TString::Erase(unsigned start, unsigned count) {
  if (!mData) return;
  Unshare();
  const unsigned length = Length();
  if (start >= length) return;
  const unsigned n = std::min(count, length - start);  // a range past the end stops at the end
  char* text = Buffer();
  if (start + n == length)
    text[start] = '\0';
  else
    std::memmove(text + start, text + start + n, length - start - n + 1);
}

void TString::Reserve(int n) { ReplaceBuffer(std::max(n, kMinCapacity)); }

void TString::EnsureCapacity(int n) {
  if (!mData || mData->capacity < n) Reserve(n);
}

// ---- comparison -----------------------------------------------------------

int8_t TString::Compare(const TString& other) const {
  if (mData == other.mData) return 0;
  if (!other.mData) return mData->text[0] != '\0' ? 1 : 0;
  if (!mData) return other.mData->text[0] != '\0' ? -1 : 0;
  return static_cast<int8_t>(CollateCompare(mData->text.get(), other.mData->text.get()));
}

int8_t TString::Compare(const char* other) const {
  const char* text = other ? other : "";
  if (!mData) return *text ? -1 : 0;
  return static_cast<int8_t>(CollateCompare(mData->text.get(), text));
}

int TString::CollateCompare(const char* a, const char* b) {
  // Loaded on the first comparison and kept for the whole run: never
  // unloaded, since texts may still be compared while the process exits.
  static TDllCollateHandler* const handler = LoadCollateHandler().release();
  if (handler) return handler->Compare(a, b);
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) ++x, ++y;
  return *x < *y ? -1 : (*x > *y ? 1 : 0);
}
