#pragma once

#include <optional>
#include <string>

namespace test_support {

// Sets an environment variable (or, with nullopt, removes it) for as long as
// the object lives, then restores what was there before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  // The same with a C string; null removes the variable.
  ScopedEnv(const char* name, const char* value)
      : ScopedEnv(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string mName;
  std::optional<std::string> mOld;
};

}  // namespace test_support
