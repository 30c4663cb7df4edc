// A writer killed at a random moment loses no write that had already answered.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "store/store.hpp"
#include "temp_folder.hpp"

namespace quillon::store {
namespace {

// Runs the writer and reads the numbers it reports until `deadline`, then
// kills it with SIGKILL and collects what it had reported before dying.
std::vector<long> run_writer_until_killed(const std::string& path, const std::string& prefix,
                                          std::chrono::milliseconds run_for) {
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end becomes the child's standard output before both original descriptors are closed;
  // the other order would leave nothing to duplicate.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::string program = QLN_STORE_WRITER;
  char* argv[] = {program.data(), const_cast<char*>(path.c_str()),
                  const_cast<char*>(prefix.c_str()), nullptr};
  pid_t child = -1;
  int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, read would never report end of file and the loop below
  // would not finish after the kill.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    ADD_FAILURE() << "cannot start " << program;
    return {};
  }

  std::string reported;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + run_for;
  bool killed = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The signal is sent once, and the loop then goes on reading: numbers still in the pipe were
    // reported before death and count as answered.
    if (!killed && left.count() <= 0) {
      kill(child, SIGKILL);
      killed = true;
    }
    pollfd ready{out[0], POLLIN, 0};
    poll(&ready, 1, killed ? 1000 : static_cast<int>(std::max<long>(left.count(), 0)));
    // No events means that the wait timed out or was interrupted, so the deadline is checked
    // again.
    if (ready.revents == 0) continue;
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the writer is gone and the pipe is drained
    reported.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A writer that exits early closes the pipe before the kill, and the round would then prove
  // nothing.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself";

  std::vector<long> numbers;
  std::size_t start = 0;
  // Only lines ended by a newline count. From "1\n2\n3" this takes 1 and 2, because the 3 may be
  // the start of a longer number cut off by the kill.
  for (std::size_t end; (end = reported.find('\n', start)) != std::string::npos; start = end + 1) {
    numbers.push_back(std::stol(reported.substr(start, end - start)));
  }
  return numbers;
}

TEST(Durability, EveryAnsweredWriteSurvivesAKill) {
  testing::TempFolder folder;
  const auto path = (folder.path() / "offline.sqlite3").string();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> run_for_ms(30, 150);

  // All rounds share one database, so later ones also start from what earlier kills left behind.
  // The prefix keeps their keys apart, as in "r3.17".
  for (int round = 0; round < 20; ++round) {
    const std::string prefix = "r" + std::to_string(round) + ".";
    const auto reported =
        run_writer_until_killed(path, prefix, std::chrono::milliseconds(run_for_ms(random)));

    // The writer has already been reaped here, and this store is closed at the end of the round,
    // before the next writer starts.
    auto store = open_store(path);
    ASSERT_TRUE(store.has_value()) << "round " << round;
    for (long n : reported) {
      auto value = store_get(*store, "queue", prefix + std::to_string(n));
      ASSERT_TRUE(value.has_value()) << "round " << round << " write " << n;
      // An absent key gives an empty optional and fails here, as does a wrong value. Writes that
      // were stored but not reported are not checked.
      ASSERT_EQ(*value, std::optional(nlohmann::json({{"n", n}})))
          << "round " << round << " lost write " << n;
    }
  }
}

}  // namespace
}  // namespace quillon::store
