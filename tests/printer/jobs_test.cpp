#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "printer/printer.hpp"

namespace quillon::printer {
namespace {

template <class T>
std::expected<T, CommandError> run(std::function<std::expected<T, CommandError>()> job) {
  auto promise = std::make_shared<std::promise<std::expected<T, CommandError>>>();
  auto result = promise->get_future();
  run_blocking<T>(std::move(job), [promise](std::expected<T, CommandError> r) {
    promise->set_value(std::move(r));
  });
  return result.get();
}

TEST(RunBlocking, PassesTheJobsOwnResultThrough) {
  EXPECT_EQ(run<int>([] { return std::expected<int, CommandError>(7); }), 7);
  auto failed = run<void>([]() -> std::expected<void, CommandError> {
    return std::unexpected(base::errors::printer_list_failed());
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), base::errors::printer_list_failed());
}

TEST(RunBlocking, AJobThatThrowsStopsPrinting) {
  auto stopped = run<void>([]() -> std::expected<void, CommandError> {
    throw std::runtime_error("socket layer exploded");
  });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), base::errors::printing_stopped());
  EXPECT_EQ(stopped.error().message, "Printing stopped unexpectedly. Try again.");
}

TEST(DrawerKick, IsTheSevenBytePulse) {
  EXPECT_EQ(std::vector<std::uint8_t>(DRAWER_KICK.begin(), DRAWER_KICK.end()),
            (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x70, 0x00, 0x19, 0xFA}));
}

}  // namespace
}  // namespace quillon::printer
