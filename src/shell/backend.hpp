#pragma once
// What every backend's builder does alike: the per-user folders it hands the
// application, the plug-ins and the command bridge, and the set-up step run
// once the event loop is ready.

#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "context/context.hpp"
#include "shell/app_handle.hpp"
#include "shell/bridge.hpp"
#include "shell/shell.hpp"

namespace quillon::shell {

// The store and printer.json in the user's data folder (roaming on Windows),
// the web view's own data in the cache (local) folder, each joined with the
// identifier.
AppHandle::Folders per_user_folders(std::string_view identifier);

// Initialises the plug-ins in order, then makes the bridge over `authority`
// and lets the application add capabilities to it.
std::expected<std::shared_ptr<Bridge>, base::StartupError> start_bridge(
    const std::shared_ptr<AppHandle>& app, const context::CommandAuthority& authority,
    CommandHandler handler, std::vector<Plugin> plugins);

// Runs the set-up step; a failure ends the process with the set-up failure
// report and status 101.
void run_setup_step(const SetupStep& step, const std::shared_ptr<AppHandle>& app);

}  // namespace quillon::shell
