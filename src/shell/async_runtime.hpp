#pragma once
// The async runtime: worker threads for asynchronous commands and a blocking
// pool for printer jobs and other work that waits on devices. Created on first
// use and kept until the process ends.

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace quillon::shell {

class AsyncRuntime {
 public:
  static AsyncRuntime& global();

  // Runs a task on a worker thread; nothing waits for it.
  void spawn(std::function<void()> task);

  // Runs blocking work on the blocking pool; the future carries its result or
  // the exception it ended with.
  template <class F>
  auto run_blocking(F work) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto job = std::make_shared<std::packaged_task<R()>>(std::move(work));
    auto result = job->get_future();
    post_blocking([job] { (*job)(); });
    return result;
  }

  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;
  ~AsyncRuntime();

 private:
  AsyncRuntime();
  void post_blocking(std::function<void()> job);
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace quillon::shell
