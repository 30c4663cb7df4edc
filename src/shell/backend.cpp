/*
 * Wires an AppHandle to the platform and to the command bridge, and runs the program's set-up
 * step. The handle gets its folders and exit action first, so plug-ins initialised by start_bridge
 * already find them. A failing plug-in is returned to the caller as an error, whereas a failing
 * set-up step ends the process.
 */
#include "shell/backend.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "base/startup_error.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"

namespace quillon::shell {

void fill_in_handle(AppHandle& app, std::string_view identifier) {
  // Owns a copy of the identifier, since the lambdas outlive the string_view's call. A base folder
  // the platform cannot name stays nullopt instead of becoming a relative path.
  auto app_dir = [identifier = std::string(identifier)](std::optional<std::filesystem::path> base) {
    return base ? std::optional(*base / identifier) : std::nullopt;
  };
  app.set_folders({[app_dir] { return app_dir(platform::user_data_dir()); },
                   // printer.json beside the store, as on Windows: one folder per till
                   [app_dir] { return app_dir(platform::user_data_dir()); },
                   [app_dir] { return app_dir(platform::user_cache_dir()); }});
  app.set_exit([](int status) { platform::end_process(status); });
}

std::expected<std::shared_ptr<Bridge>, base::StartupError> start_bridge(
    const std::shared_ptr<AppHandle>& app, context::CommandAuthority authority,
    CommandHandler handler, std::vector<Plugin> plugins) {
  for (auto& plugin : plugins) {
    if (!plugin.init) continue;
    // The first failure stops the loop, so later plug-ins are not initialised and no bridge is
    // made.
    if (auto ready = plugin.init(*app); !ready)
      return std::unexpected("plug-in " + plugin.name + " failed: " + ready.error().message);
  }
  auto bridge =
      std::make_shared<Bridge>(app, std::move(authority), std::move(handler), std::move(plugins));
  app->set_add_capability([bridge](const context::Capability& capability) {
    return bridge->add_capability(capability);
  });
  return bridge;
}

void run_setup_step(const SetupStep& setup, const std::shared_ptr<AppHandle>& app) {
  if (!setup) return;
  if (auto done = setup(app); !done) {
    // Must come before fail_fast, which ends the process without running destructors or exit
    // handlers.
    app->clean_up_before_exit();
    fail_fast("Failed to setup app: error encountered during setup hook: " + done.error().message,
              base::startup_failure_status);
  }
}

}  // namespace quillon::shell
