/*
 * Queues work on three separate thread pools, so jobs that fill one leave the threads of the
 * others free. Posting returns at once and the work runs later on a pool thread.
 */
#include "shell/async_runtime.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <thread>

namespace quillon::shell {

namespace {
constexpr std::size_t blocking_threads = 64;
}

struct AsyncRuntime::Pools {
  // hardware_concurrency may return 0 when the count is unknown; the floor then gives 2 workers,
  // while a machine reporting 8 gets 8.
  asio::thread_pool workers{std::max(2u, std::thread::hardware_concurrency())};
  asio::thread_pool blocking{blocking_threads};
  asio::thread_pool network{network_threads};
};

AsyncRuntime::AsyncRuntime() : pools_(std::make_unique<Pools>()) {}

// Defaulted here, where Pools is complete, because unique_ptr needs the full type to delete it.
AsyncRuntime::~AsyncRuntime() = default;

AsyncRuntime& AsyncRuntime::global() {
  // Never destroyed: tasks may still run while the process ends.
  static AsyncRuntime* runtime = new AsyncRuntime();
  return *runtime;
}

void AsyncRuntime::spawn(std::function<void()> task) {
  asio::post(pools_->workers, std::move(task));
}

void AsyncRuntime::post_blocking(std::function<void()> job) {
  asio::post(pools_->blocking, std::move(job));
}

void AsyncRuntime::post_network(std::function<void()> job) {
  asio::post(pools_->network, std::move(job));
}

}  // namespace quillon::shell
