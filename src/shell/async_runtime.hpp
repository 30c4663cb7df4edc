#pragma once
// The async runtime: worker threads for asynchronous commands, a blocking
// pool for printer jobs and the printer listing, and a network pool for the
// updater's requests, so that an update waiting on the network never holds a
// worker or a printer job's thread. Created on first use and kept until the
// process ends.
// A backend provides nothing here.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillon::shell {

class AsyncRuntime {
 public:
  // The updater's requests that can wait on the network at once.
  static constexpr std::size_t network_threads = 5;

  static AsyncRuntime& global();

  // Runs a task on a worker thread; nothing waits for it.
  void spawn(std::function<void()> task);

  // Runs `job` on the blocking pool and hands its result to `done` there, so
  // no worker waits on a device. `done` always runs: with `fallback` when the
  // job throws or is dropped unrun, and once more with `fallback` when it
  // throws itself.
  template <class R>
  void run_blocking(std::function<R()> job, std::function<void(R)> done, R fallback) {
    run_on(&AsyncRuntime::post_blocking, std::move(job), std::move(done), std::move(fallback),
           false);
  }

  // Runs `job` on the network pool and hands its result to `done` on a worker
  // thread, with the same promise as run_blocking.
  template <class R>
  void run_network(std::function<R()> job, std::function<void(R)> done, R fallback) {
    run_on(&AsyncRuntime::post_network, std::move(job), std::move(done), std::move(fallback), true);
  }

  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;
  ~AsyncRuntime();

 private:
  AsyncRuntime();
  void post_blocking(std::function<void()> job);
  void post_network(std::function<void()> job);

  template <class R>
  void run_on(void (AsyncRuntime::*post)(std::function<void()>), std::function<R()> job,
              std::function<void(R)> done, R fallback, bool done_on_worker) {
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
    (this->*post)([this, job = std::move(job), pending, done_on_worker] {
      std::optional<R> result;
      try {
        result.emplace(job());
      } catch (...) {
      }
      R answer = result ? std::move(*result) : R(pending->fallback);
      if (!done_on_worker) return pending->finish(std::move(answer));
      // Shared, since a task is copied; a task dropped unrun leaves the
      // fallback to the pending answer's end.
      auto shared = std::make_shared<R>(std::move(answer));
      spawn([pending, shared] { pending->finish(std::move(*shared)); });
    });
  }

  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace quillon::shell
