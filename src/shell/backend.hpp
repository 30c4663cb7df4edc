#pragma once
// What a web-view backend (webkitgtk/, webview2/) provides, and the steps
// every backend takes the same way. A backend defines `Builder::build`,
// `Shell::Impl` and `Shell`'s own members (shell.hpp); builds windows from a
// `WindowSpec` (window.hpp) and sets `AppHandle::set_build_window` to do so;
// serves `context::local_scheme` from `context::AppContext::serve`; injects
// the page scripts (page_scripts.hpp); and hands each relay message to
// `Bridge::handle` (bridge.hpp), delivering the answer on its UI thread.
// The steps below it calls in this order around its own.

#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "context/app_context.hpp"
#include "context/grants.hpp"
#include "shell/app_handle.hpp"
#include "shell/bridge.hpp"
#include "shell/shell.hpp"

namespace quillon::shell {

// First: the per-user folders named for `identifier`, and the process's end.
void fill_in_handle(AppHandle& app, std::string_view identifier);

// Once the web view's context exists: initialises the plug-ins in order, then
// makes the bridge that the handle's run-time grants go to.
std::expected<std::shared_ptr<Bridge>, base::StartupError> start_bridge(
    const std::shared_ptr<AppHandle>& app, context::CommandAuthority authority,
    CommandHandler handler, std::vector<Plugin> plugins);

// When the event loop is ready: a failure of the set-up step runs the shell's
// clean-up and ends the process with its report and `base::startup_failure_status`.
void run_setup_step(const SetupStep& setup, const std::shared_ptr<AppHandle>& app);

}  // namespace quillon::shell
