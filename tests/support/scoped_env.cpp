/*
 * Swaps an environment variable's value on construction and puts the old state back on
 * destruction.
 */
#include "support/scoped_env.h"

#include <cstdlib>

namespace test_support {

namespace {

void Put(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : mName(name) {
  // Copied before Put, which may invalidate the pointer getenv gave.
  if (const char* old = std::getenv(name)) mOld = old;
  Put(mName, value);
}

ScopedEnv::~ScopedEnv() { Put(mName, mOld); }

}  // namespace test_support
