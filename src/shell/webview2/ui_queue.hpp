#pragma once
// The one hop to the UI thread: a task posted from any thread runs there, in
// the message loop, through a message-only window. A task that will never
// run (the queue closed, the post refused) is freed all the same.

#include <functional>
#include <mutex>

#include "shell/webview2/sdk.hpp"

namespace quillon::shell::webview2 {

class UiQueue {
 public:
  // Made on the UI thread; false from ready() when the window could not be made.
  UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;
  ~UiQueue();

  bool ready() const { return sink_ != nullptr; }
  // From any thread. Exceptions of the task stay inside it.
  void post(std::function<void()> task);
  // Frees what is still queued and refuses later posts (UI thread).
  void close();

 private:
  static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::mutex mutex_;  // guards sink_ against close() while a post goes out
  HWND sink_ = nullptr;
};

}  // namespace quillon::shell::webview2
