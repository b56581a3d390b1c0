/*
 * Turns an amount into text in two steps: the amount is split into groups of three digits, then
 * the format text looked up for its kind and magnitude is filled with them. The groups are
 * consumed from the highest down, so a format text has to use them in that order.
 */
#include "framework/core/values/localizer.h"

#include <cstdio>

namespace {

// Formats with integer groups only: every conversion is rewritten to take
// an int, whatever letter the text uses, and missing groups read as 0.
TString FormatGroups(const TString& format, const int32_t* groups, int groupCount) {
  TString result;
  int next = 0;
  for (unsigned at = 0; at < format.Length(); ++at) {
    const char c = format.CharAt(at);
    if (c != '%') {
      result += c;
      continue;
    }
    if (format.CharAt(at + 1) == '%') {
      result += '%';
      ++at;
      continue;
    }
    // Flags, width and precision are kept; the conversion becomes "d".
    TString conversion = "%";
    unsigned end = at + 1;
    while (end < format.Length() && TString("-+ #0123456789.").FindChar(format.CharAt(end)) >= 0) {
      conversion += format.CharAt(end);
      ++end;
    }
    while (end < format.Length() && TString("hlLqjzt").FindChar(format.CharAt(end)) >= 0) ++end;
    // A conversion cut off by the end of the text is dropped together with its percent sign and
    // flags.
    if (end >= format.Length()) break;
    conversion += 'd';
    const int32_t value = next < groupCount ? groups[next] : 0;
    ++next;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, conversion.CStr(), value);
    result += buffer;
    // This is the conversion letter, and the loop's own increment steps past it.
    at = end;
  }
  return result;
}

}  // namespace

TString FormatLocalizedAmount(IStringTable& strings, int32_t n, bool currency) {
  const char* kind = currency ? "currency" : "number";
  const char* magnitude;
  int32_t groups[4] = {n, 0, 0, 0};
  int count = 1;
  if (n < 1000) {
    magnitude = "tens";
  } else if (n < 1000000) {
    magnitude = "thousands";
    groups[0] = n / 1000;
    groups[1] = n % 1000;
    count = 2;
  } else if (n < 1000000000) {
    magnitude = "millions";
    groups[0] = n / 1000000;
    // For 1234567 the groups are 1, 234 and 567: the remainder 234567 divided by 1000 gives 234.
    groups[1] = (n % 1000000) / 1000;
    groups[2] = n % 1000;
    count = 3;
  } else {
    magnitude = "billions";
    groups[0] = n / 1000000000;
    groups[1] = (n % 1000000000) / 1000000;
    groups[2] = (n % 1000000) / 1000;
    groups[3] = n % 1000;
    count = 4;
  }
  const TString format = strings.GetString(TString::Format("localizer_%s_%s_format", kind, magnitude));
  return FormatGroups(format, groups, count);
}
