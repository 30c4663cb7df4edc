#pragma once
// Start-up: configures the shell with the URL opener, the updater, the
// command handler and the set-up step, builds the compiled-in context once on
// a thread of its own, builds the shell and runs its event loop.

#include <expected>
#include <functional>
#include <string>

#include "context/app_context.hpp"
#include "context/assets.hpp"

namespace quillon::app {

inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// Runs `work` on a new thread with an 8 MiB stack and waits for it to end;
// the error is the report when the thread cannot be created.
std::expected<void, base::StartupError> run_on_context_thread(std::function<void()> work);

// Builds the context on a new thread with an 8 MiB stack and waits for it;
// the error is the report start-up writes before it stops.
std::expected<context::AppContext, base::StartupError> build_context_on_thread(
    context::AssetTable table);

// Never returns: the process ends in the event loop (0) or fails (`base::startup_failure_status`).
[[noreturn]] void run();

}  // namespace quillon::app

namespace quillon {
[[noreturn]] inline void run() { app::run(); }
}  // namespace quillon
