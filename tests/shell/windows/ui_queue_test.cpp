#include "shell/webview2/ui_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace quillon::shell::webview2 {
namespace {

// Runs the UI thread's messages that are already there.
void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

TEST(UiQueue, ATaskFromAnotherThreadRunsOnTheUiThread) {
  UiQueue queue;
  ASSERT_TRUE(queue.ready());
  const DWORD ui_thread = GetCurrentThreadId();
  DWORD ran_on = 0;
  std::thread([&] { queue.post([&] { ran_on = GetCurrentThreadId(); }); }).join();
  pump();
  EXPECT_EQ(ran_on, ui_thread);
  queue.post([] { throw std::runtime_error("stays inside"); });
  pump();
}

TEST(UiQueue, ATaskThatNeverRunsIsFreedAllTheSame) {
  auto payload = std::make_shared<int>(7);
  {
    UiQueue queue;
    queue.post([payload] {});
    queue.post([payload] {});
    EXPECT_EQ(payload.use_count(), 3);
    queue.close();  // before the loop ran them
    EXPECT_EQ(payload.use_count(), 1);
    queue.post([payload] {});  // refused once closed
    EXPECT_EQ(payload.use_count(), 1);
  }
  {
    UiQueue queue;
    queue.post([payload] {});
  }  // the queue ends with its task unrun
  EXPECT_EQ(payload.use_count(), 1);
  pump();
}

}  // namespace
}  // namespace quillon::shell::webview2
