#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/process.hpp"

namespace quillon::platform {
namespace {

// The hand-over ends the process at once; what the program had printed still arrives.
TEST(ProcessEnd, FlushesStandardOutputAndNothingElse) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::fputs("still buffered", stdout);  // no newline: held in the buffer
    std::atexit([] { std::fputs(" and an exit handler", stdout); });
    end_process(7);
  }
  ::close(out[1]);
  std::string seen;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) seen.append(buf, n);
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(seen, "still buffered");
}

}  // namespace
}  // namespace quillon::platform
