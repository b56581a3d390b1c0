#pragma once

#include <clocale>
#include <string>

namespace test_support {

// Numbers written and read with a decimal comma by the C library, as on a
// German desktop once a script sets its locale, for the guard's life.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() : mBefore(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr &&
          std::localeconv()->decimal_point == std::string(",")) {
        mName = name;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, mBefore.c_str());
  }
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, mBefore.c_str()); }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
  // Null when no such locale is installed.
  const char* Name() const { return mName; }

  // What a test that needs the locale says when it skips.
  static constexpr const char* kMissing =
      "no locale with a decimal comma is installed (tools/setup.sh makes de_DE.UTF-8)";

 private:
  std::string mBefore;
  const char* mName = nullptr;
};

}  // namespace test_support
