#include "host/os/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace host::os {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesWhatItHoldsExactlyOnce) {
  UniqueFd readEnd;
  UniqueFd writeEnd;
  ASSERT_TRUE(MakePipe(readEnd, writeEnd));
  const int readFd = readEnd.Get();
  const int writeFd = writeEnd.Get();
  EXPECT_TRUE(fcntl(readFd, F_GETFD) & FD_CLOEXEC);
  {
    UniqueFd moved = std::move(readEnd);
    EXPECT_FALSE(readEnd);
    EXPECT_EQ(moved.Get(), readFd);
    EXPECT_TRUE(IsOpen(readFd));
  }
  EXPECT_FALSE(IsOpen(readFd));  // closed by the object it moved to

  const int released = writeEnd.Release();
  EXPECT_EQ(released, writeFd);
  EXPECT_FALSE(writeEnd.IsValid());
  writeEnd.Reset();  // holds none: closes nothing
  EXPECT_TRUE(IsOpen(writeFd));
  writeEnd.Reset(released);
  writeEnd = UniqueFd();  // assigning closes the old descriptor
  EXPECT_FALSE(IsOpen(writeFd));
}

}  // namespace
}  // namespace host::os
