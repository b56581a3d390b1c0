/*
 * Loads a system library, looks up and calls a symbol in it, and checks move, path-building and
 * failure behaviour.
 */
#include "host/os/dynamic_library.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/os/folders.h"

namespace host::os {
namespace {

TEST(DynamicLibrary, LoadsLibrariesAndFindsSymbols) {
  DynamicLibrary library;
  ASSERT_TRUE(library.Open("libm.so.6")) << library.LastError();
  using Cosine = double (*)(double);
  auto cosine = reinterpret_cast<Cosine>(library.Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library.Symbol("NoSuchExport"), nullptr);

  DynamicLibrary moved = std::move(library);
  EXPECT_FALSE(library.IsOpen());
  EXPECT_TRUE(moved.IsOpen());

  // The .dll ending is matched in any case and becomes .so, while another ending such as .lvmod is
  // kept.
  EXPECT_EQ(LibraryBesideExecutable("lvHarness.DLL"), ExecutableFolder() + "/lvHarness.so");
  EXPECT_EQ(LibraryBesideExecutable("plugin.lvmod"), ExecutableFolder() + "/plugin.lvmod");
  EXPECT_EQ(InstalledLibraryPaths("lvHarness.dll"),
            (std::vector<std::string>{ExecutableFolder() + "/lvHarness.so", ExecutableFolder() + "/assets/lvHarness.so"}));

  // After a failed Open the object still answers: LastError has text and Symbol gives null.
  DynamicLibrary missing;
  EXPECT_FALSE(missing.Open("/nonexistent/lvHarness.so"));
  EXPECT_FALSE(missing.LastError().empty());
  EXPECT_EQ(missing.Symbol("TestHook"), nullptr);
}

}  // namespace
}  // namespace host::os
