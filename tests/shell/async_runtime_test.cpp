#include "shell/async_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace quillon::shell {
namespace {

// The value `done` got, waited for.
int run(std::function<int()> job, int fallback = -1) {
  auto promise = std::make_shared<std::promise<int>>();
  auto result = promise->get_future();
  AsyncRuntime::global().run_blocking<int>(
      std::move(job), [promise](int value) { promise->set_value(value); }, fallback);
  return result.get();
}

TEST(RunBlocking, PassesTheJobsOwnResultThrough) {
  EXPECT_EQ(run([] { return 7; }), 7);
}

TEST(RunBlocking, AJobThatThrowsHandsOverTheFallback) {
  EXPECT_EQ(run([]() -> int { throw std::runtime_error("socket layer exploded"); }, 99), 99);
}

TEST(RunBlocking, ADoneThatThrowsRunsOnceMoreWithTheFallback) {
  auto seen = std::make_shared<std::promise<int>>();
  auto second = seen->get_future();
  auto calls = std::make_shared<std::atomic<int>>(0);
  AsyncRuntime::global().run_blocking<int>([] { return 7; },
                                           [seen, calls](int value) {
                                             if (calls->fetch_add(1) == 0)
                                               throw std::runtime_error("answer failed");
                                             seen->set_value(value);
                                           },
                                           -1);
  EXPECT_EQ(second.get(), -1);
  EXPECT_EQ(calls->load(), 2);
}

}  // namespace
}  // namespace quillon::shell
