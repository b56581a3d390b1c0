/*
 * Checks how paths are split, normalised, joined, trimmed and cut back to their parent folder. The
 * separator set decides whether a backslash divides parts or is an ordinary character of a name.
 */
#include "base/path/path_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::PathSeparators;
using Parts = std::vector<std::string_view>;

TEST(PathComponentsTest, SplitsAtTheChosenSeparatorsAndDropsEmptyParts) {
  EXPECT_EQ(base::SplitPathComponents("/a//b/c/", PathSeparators::kSlash), (Parts{"a", "b", "c"}));
  EXPECT_EQ(base::SplitPathComponents("a\\b/c", PathSeparators::kSlash), (Parts{"a\\b", "c"}));
  EXPECT_EQ(base::SplitPathComponents("a\\b/c", PathSeparators::kSlashOrBackslash),
            (Parts{"a", "b", "c"}));
  EXPECT_EQ(base::SplitPathComponents("", PathSeparators::kSlash), Parts{});
  EXPECT_EQ(base::SplitPathComponents("///", PathSeparators::kSlash), Parts{});
  // Separators are replaced one for one: the doubled backslash becomes a doubled slash and is not
  // collapsed.
  EXPECT_EQ(base::NormaliseSeparators("a\\b\\\\c/d"), "a/b//c/d");
}

TEST(PathComponentsTest, JoinsTrimsAndFindsTheParent) {
  EXPECT_EQ(base::JoinPath("a", "b"), "a/b");
  EXPECT_EQ(base::JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(base::JoinPath("/", "b"), "/b");
  EXPECT_EQ(base::JoinPath("", "b"), "b");

  EXPECT_EQ(base::WithoutTrailingSeparators("a/b//", PathSeparators::kSlash), "a/b");
  EXPECT_EQ(base::WithoutTrailingSeparators("a/b\\", PathSeparators::kSlash), "a/b\\");
  EXPECT_EQ(base::WithoutTrailingSeparators("a/b\\/", PathSeparators::kSlashOrBackslash), "a/b");
  // One slash survives, since trimming the root to nothing would turn it into a relative path.
  EXPECT_EQ(base::WithoutTrailingSeparators("///", PathSeparators::kSlash), "/");

  EXPECT_EQ(base::ParentFolder("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(base::ParentFolder("/c.txt"), "/");
  // Without a separator the parent is empty, and JoinPath turns an empty folder and a name back
  // into the bare name.
  EXPECT_EQ(base::ParentFolder("c.txt"), "");
}

}  // namespace
