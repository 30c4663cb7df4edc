/*
 * Hands tasks to the thread that built the queue by sending heap pointers through messages to a
 * hidden window. Ownership moves with the pointer: post() gives it to the message, then either
 * receive() runs and frees it or close() drains it.
 */
#include "shell/webview2/ui_queue.hpp"

#include <memory>
#include <utility>

namespace quillon::shell::webview2 {

namespace {

constexpr UINT run_task = WM_APP + 1;
constexpr const wchar_t* sink_class = L"QuillonUiQueue";

using Task = std::function<void()>;

// The task is freed whether it returns or throws, and no exception escapes into the system code
// that called the window procedure.
void run(Task* posted) {
  std::unique_ptr<Task> task(posted);
  try {
    (*task)();
  } catch (...) {
  }
}

}  // namespace

LRESULT CALLBACK UiQueue::receive(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == run_task) {
    run(reinterpret_cast<Task*>(lparam));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

UiQueue::UiQueue() {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = &UiQueue::receive;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = sink_class;
  RegisterClassExW(&type);  // already registered by an earlier queue: no matter
  sink_ = CreateWindowExW(0, sink_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                          nullptr);
}

UiQueue::~UiQueue() { close(); }

void UiQueue::post(std::function<void()> task) {
  auto owned = std::make_unique<Task>(std::move(task));
  std::lock_guard lock(mutex_);
  if (sink_ && PostMessageW(sink_, run_task, 0, reinterpret_cast<LPARAM>(owned.get())))
    owned.release();  // the message owns it now
}

void UiQueue::close() {
  HWND sink = nullptr;
  {
    // Once sink_ is cleared under the lock no new message can be posted, so the drain below finds
    // the last of them.
    std::lock_guard lock(mutex_);
    sink = std::exchange(sink_, nullptr);
  }
  if (!sink) return;
  // Messages of a destroyed window are dropped unread: free their tasks first.
  MSG message;
  while (PeekMessageW(&message, sink, run_task, run_task, PM_REMOVE))
    delete reinterpret_cast<Task*>(message.lParam);
  DestroyWindow(sink);
}

}  // namespace quillon::shell::webview2
