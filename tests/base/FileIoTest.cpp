// SPDX-License-Identifier: GPL-3.0-or-later
// Whole reads and writes: a reader gets everything a slow writer sends in pieces, a read stops
// at the file's end (errno 0) or on an error (errno set), a read at an offset reads there, and
// a write that fails says why.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "base/FileIo.h"
#include "support/TempDir.h"

namespace {

TEST(FileIo, AReadGetsEverythingAWriterSendsInPieces) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  std::vector<std::uint8_t> sent(100'000);
  std::iota(sent.begin(), sent.end(), std::uint8_t{0});
  std::thread writer([&] {
    for (std::size_t at = 0; at < sent.size(); at += 7'001) {
      EXPECT_TRUE(base::WriteAll(pipe[1], sent.data() + at,
                                 std::min<std::size_t>(7'001, sent.size() - at)));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::close(pipe[1]);
  });
  std::vector<std::uint8_t> got(sent.size() + 10);
  const std::size_t n = base::ReadAll(pipe[0], got.data(), got.size());
  writer.join();
  ::close(pipe[0]);
  EXPECT_EQ(n, sent.size());
  EXPECT_EQ(errno, 0) << "the end of the data, not an error";
  got.resize(n);
  EXPECT_TRUE(got == sent);
}

TEST(FileIo, ReadsAtAnOffsetAndSaysWhyAReadOrWriteFailed) {
  testing_support::TempDir dir;
  const std::string path = dir.path() / "f";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const char text[] = "0123456789";
  ASSERT_TRUE(base::WriteAll(fd, text, 10));
  char part[8] = {};
  EXPECT_EQ(base::ReadAllAt(fd, part, sizeof part, 6), 4u);  // to the end: "6789"
  EXPECT_EQ(std::string(part, 4), "6789");
  ::close(fd);

  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(base::ReadAll(folder, part, sizeof part), 0u);
  EXPECT_EQ(errno, EISDIR);
  ::close(folder);

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  errno = 0;
  EXPECT_FALSE(base::WriteAll(full, text, 10));
  EXPECT_EQ(errno, ENOSPC);
  ::close(full);
}

}  // namespace
