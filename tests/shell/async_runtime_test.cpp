/*
 * Checks that work given to the shared runtime always ends in an answer, whether the job returns,
 * the job throws or the callback itself throws. Callbacks run on other threads, so each test
 * passes the value back through a promise and blocks on its future. The state the lambdas use is
 * held by shared pointers, which keeps it alive until the last lambda is gone.
 */
#include "shell/async_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace quillon::shell {
namespace {

// The value `done` got, waited for.
int run(std::function<int()> job, int fallback = -1) {
  // A promise can't be copied but a std::function must be, hence the shared pointer. It also keeps
  // the promise alive while set_value is still returning and run() has already left.
  auto promise = std::make_shared<std::promise<int>>();
  auto result = promise->get_future();
  AsyncRuntime::global().run_blocking<int>(
      std::move(job), [promise](int value) { promise->set_value(value); }, fallback);
  // There is no time-out: a callback that is never called hangs the test.
  return result.get();
}

TEST(RunBlocking, PassesTheJobsOwnResultThrough) {
  EXPECT_EQ(run([] { return 7; }), 7);
}

TEST(RunBlocking, AJobThatThrowsHandsOverTheFallback) {
  // 99 differs from run()'s default of -1, so it can only be the fallback passed here.
  EXPECT_EQ(run([]() -> int { throw std::runtime_error("socket layer exploded"); }, 99), 99);
}

TEST(RunBlocking, ADoneThatThrowsRunsOnceMoreWithTheFallback) {
  auto seen = std::make_shared<std::promise<int>>();
  auto second = seen->get_future();
  auto calls = std::make_shared<std::atomic<int>>(0);
  AsyncRuntime::global().run_blocking<int>([] { return 7; },
                                           [seen, calls](int value) {
                                             // The first call gets 7, sees a count of 0 and
                                             // throws. The second gets -1, sees 1 and fulfils the
                                             // promise.
                                             if (calls->fetch_add(1) == 0)
                                               throw std::runtime_error("answer failed");
                                             seen->set_value(value);
                                           },
                                           -1);
  EXPECT_EQ(second.get(), -1);
  EXPECT_EQ(calls->load(), 2);
}

// The network pool hands the answer over to another thread (a worker's, where
// the hand-over after a download runs), the fallback when the job throws.
TEST(RunNetwork, AnswersOffTheNetworkThread) {
  const std::pair<std::function<int()>, int> cases[] = {
      {[] { return 7; }, 7},
      {[]() -> int { throw std::runtime_error("connection reset"); }, -1},
  };
  for (const auto& [job, expected] : cases) {
    // Written before the job runs, so the thread is known even when the job throws.
    auto job_thread = std::make_shared<std::thread::id>();
    auto answer = std::make_shared<std::promise<std::pair<int, std::thread::id>>>();
    auto result = answer->get_future();
    AsyncRuntime::global().run_network<int>(
        [job_thread, job] {
          *job_thread = std::this_thread::get_id();
          return job();
        },
        [answer](int value) {
          answer->set_value({value, std::this_thread::get_id()});
        },
        -1);
    // The promise orders the threads: once get() returns, *job_thread can be read without a lock.
    const auto [value, thread] = result.get();
    EXPECT_EQ(value, expected);
    EXPECT_NE(thread, *job_thread);
  }
}

}  // namespace
}  // namespace quillon::shell
