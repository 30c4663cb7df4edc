#pragma once
// The async runtime: worker threads for asynchronous commands and a blocking
// pool for printer jobs, update downloads and other work that waits on devices
// or the network. Created on first use and kept until the process ends.
// A backend provides nothing here.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillon::shell {

class AsyncRuntime {
 public:
  static AsyncRuntime& global();

  // Runs a task on a worker thread; nothing waits for it.
  void spawn(std::function<void()> task);

  // Runs `job` on the blocking pool and hands its result to `done` there, so
  // no worker waits on a device or the network. `done` always runs: with
  // `fallback` when the job throws or is dropped unrun, and once more with
  // `fallback` when it throws itself.
  template <class R>
  void run_blocking(std::function<R()> job, std::function<void(R)> done, R fallback) {
    struct Pending {
      std::function<void(R)> done;
      R fallback;
      ~Pending() {
        if (done) finish(R(fallback));
      }
      void finish(R result) {
        auto answer = std::exchange(done, nullptr);
        try {
          answer(std::move(result));
        } catch (...) {
          try {
            answer(R(fallback));
          } catch (...) {
          }
        }
      }
    };
    auto pending = std::make_shared<Pending>(std::move(done), std::move(fallback));
    post_blocking([job = std::move(job), pending] {
      std::optional<R> result;
      try {
        result.emplace(job());
      } catch (...) {
      }
      pending->finish(result ? std::move(*result) : R(pending->fallback));
    });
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
