// SPDX-License-Identifier: GPL-3.0-or-later
// SameFile: paths that reach one file by any route are the same file; different files with
// equal contents are not, and a missing path is never the same as anything.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/FileIdentity.h"
#include "support/TempDir.h"

namespace {

TEST(FileIdentityTest, PathsToOneFileAreTheSameFileAndOthersAreNot) {
  testing_support::TempDir dir;
  const std::string a = (dir.path() / "a.wav").string();
  const std::string twin = (dir.path() / "twin.wav").string();
  std::ofstream(a) << "RIFF";
  std::ofstream(twin) << "RIFF";  // same bytes, another file
  ASSERT_EQ(::link(a.c_str(), (dir.path() / "hard.wav").c_str()), 0);
  ASSERT_EQ(::symlink("a.wav", (dir.path() / "rel.wav").c_str()), 0);
  ASSERT_EQ(::symlink("rel.wav", (dir.path() / "chain.wav").c_str()), 0);
  ASSERT_EQ(::symlink("gone.wav", (dir.path() / "dangling.wav").c_str()), 0);
  const std::string d = dir.path().string();

  struct Case {
    std::string other;
    bool same;
  } cases[] = {
      {a, true},
      {d + "/./a.wav", true},
      {d + "/hard.wav", true},
      {d + "/rel.wav", true},    // a relative link, resolved against its own folder
      {d + "/chain.wav", true},  // a link to a link
      {twin, false},
      {d + "/dangling.wav", false},
      {d + "/missing.wav", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::SameFile(a, c.other), c.same) << c.other;
    EXPECT_EQ(base::SameFile(c.other, a), c.same) << c.other;
  }
  EXPECT_FALSE(base::SameFile(d + "/missing.wav", d + "/missing.wav"));
}

}  // namespace
