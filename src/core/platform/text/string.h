#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/platform/text/string_data.h"

// The engine's string: a one-pointer handle on a shared, reference-counted
// byte buffer with copy on write. Copies and returns by value cost a counter
// change. A null handle is the empty string. The text is a NUL-terminated
// byte string, UTF-8 by convention; every operation works on bytes.
//
// Not thread-safe: a string and all its copies are used by one thread at a
// time.
class TString {
 public:
  // Flags of FindChar, Find and Replace.
  static constexpr unsigned kIgnoreCase = 1;  // compare upper-cased bytes
  static constexpr unsigned kReplaceAll = 2;  // Replace: every occurrence
  static constexpr unsigned kBackward = 4;    // search from the end; start counts from the end
  // Count or position meaning "to the end" / "at the end".
  static constexpr unsigned kToEnd = 0xFFFFFFFFu;

  // The longest text a string holds: the size of its buffer, the NUL
  // included, is a signed 32-bit count. Anything that would make a longer
  // text is refused before anything is allocated, with std::length_error
  // in words (which a script that handed the text over hears as its error).
  static constexpr size_t kMaxLength = INT32_MAX - 1;
  // Lowers that bound (0 puts kMaxLength back), so that a test reaches the
  // refusal without building gigabytes. For the whole process.
  static void SetMaxLengthForTest(size_t maxLength);

  TString() noexcept = default;
  TString(const char* text);  // NOLINT: implicit by design, strings cross every interface
  TString(const char* bytes, int count);
  // The `count` bytes, as the constructor from bytes and a count copies
  // them, for a count of any size: more than kMaxLength is refused.
  static TString FromBytes(const char* bytes, size_t count);
  TString(const TString& other) noexcept;
  TString(TString&& other) noexcept;
  ~TString();

  TString& operator=(const TString& other) noexcept;
  TString& operator=(TString&& other) noexcept;
  // Builds the new buffer before releasing the old one, so `text` may point
  // into this string's own text.
  TString& operator=(const char* text);

  // Access and conversion.
  unsigned Length() const;
  const char* CStr() const;  // never null
  char CharAt(unsigned index) const;  // 0 at or past the end
  // Decimal integer as atoi reads it: leading white space, a sign, digits up
  // to the first non-digit. Saturates at the int range.
  int ToInt() const;
  // The number atof reads at the start: decimal, or a hexadecimal float
  // ("0x0.8p0" is 0.5), with "." as the decimal point whatever the locale;
  // "inf" and "nan" read as 0. Read to the nearest float, an infinity past
  // the range.
  float ToFloat() const;

  // Search: index of the match, or -1.
  int FindChar(char c, unsigned flags = 0, unsigned start = 0) const;
  int Find(TString needle, unsigned flags = 0, unsigned start = 0) const;

  // New strings.
  TString operator+(const TString& other) const;
  TString operator+(char c) const;
  TString Substr(unsigned start, unsigned count = kToEnd) const;
  static TString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static TString FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

  // In-place changes; each makes the string's own copy first when shared.
  TString& operator+=(const TString& other);
  TString& operator+=(char c);
  // Appends the bytes up to the first NUL among the `count` bytes.
  void Append(const char* bytes, int count);
  void AssignFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void MakeLower();
  // Copies `count` bytes (NULs included) to `position` (kToEnd = at the end),
  // growing the buffer by doubling; with `terminate` a NUL follows them.
  // Returns position + count. Writing piece by piece at the returned
  // positions builds a long text in amortised linear time.
  unsigned WriteAt(unsigned position, const void* bytes, unsigned count, bool terminate);
  void Replace(TString find, TString replacement, unsigned flags = 0, unsigned start = 0);
  void Erase(unsigned start, unsigned count = kToEnd);
  // Gives the handle a new unshared buffer of max(n, 16) bytes holding the text.
  void Reserve(int n);
  // Reserve(n) when the handle is null or its capacity is below n.
  void EnsureCapacity(int n);

  // Comparison, through the collation library when one is installed,
  // otherwise unsigned byte order.
  int8_t Compare(const TString& other) const;
  bool operator==(const TString& other) const { return Compare(other) == 0; }
  bool operator<(const TString& other) const { return Compare(other) < 0; }
  bool operator>(const TString& other) const { return Compare(other) > 0; }
  bool operator<=(const TString& other) const { return Compare(other) <= 0; }
  bool operator>=(const TString& other) const { return Compare(other) >= 0; }
  // The same order against a C string (null reads as empty), without
  // building a string first.
  int8_t Compare(const char* other) const;
  bool operator==(const char* other) const { return Compare(other) == 0; }
  bool operator<(const char* other) const { return Compare(other) < 0; }
  static int CollateCompare(const char* a, const char* b);

  // Inspection of the buffer, for callers that size work and for tests.
  bool IsNull() const { return mData == nullptr; }
  bool IsEmpty() const { return !mData || mData->text[0] == '\0'; }
  int Capacity() const { return mData ? mData->capacity : 0; }
  int RefCount() const { return mData ? mData->refCount : 0; }
  bool SharesBufferWith(const TString& other) const { return mData == other.mData; }

 private:
  static TStringData* NewData(int capacity);
  static TStringData* NewExactCopy(const char* text, size_t length);
  void Release() noexcept;
  void Unshare();
  void ReplaceBuffer(int capacity);  // new unshared buffer holding the text
  char* Buffer() { return mData->text.get(); }

  TStringData* mData = nullptr;
};

TString operator+(const char* left, const TString& right);

template <>
struct std::hash<TString> {
  size_t operator()(const TString& s) const noexcept;
};
