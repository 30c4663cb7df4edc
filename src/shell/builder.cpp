#include <cstdio>
#include <cstdlib>

#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "shell/backend.hpp"
#include "shell/shell.hpp"

namespace quillon::shell {

Builder Builder::with_defaults() { return Builder(); }

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

AppHandle::Folders per_user_folders(std::string_view identifier) {
  auto app_dir = [name = std::string(identifier)](std::optional<std::filesystem::path> base) {
    return base ? std::optional(*base / name) : std::nullopt;
  };
  return {[app_dir] { return app_dir(platform::user_data_dir()); },
          // printer.json beside the store: one folder per till
          [app_dir] { return app_dir(platform::user_data_dir()); },
          [app_dir] { return app_dir(platform::user_cache_dir()); }};
}

std::expected<std::shared_ptr<Bridge>, base::StartupError> start_bridge(
    const std::shared_ptr<AppHandle>& app, const context::CommandAuthority& authority,
    CommandHandler handler, std::vector<Plugin> plugins) {
  for (auto& plugin : plugins) {
    if (!plugin.init) continue;
    if (auto ready = plugin.init(*app); !ready)
      return std::unexpected("plug-in " + plugin.name + " failed: " + ready.error().message);
  }
  auto bridge = std::make_shared<Bridge>(app, authority, std::move(handler), std::move(plugins));
  app->set_add_capability([bridge](const context::Capability& capability) {
    return bridge->add_capability(capability);
  });
  return bridge;
}

void run_setup_step(const SetupStep& step, const std::shared_ptr<AppHandle>& app) {
  if (!step) return;
  if (auto done = step(app); !done)
    fail_fast("Failed to setup app: error encountered during setup hook: " + done.error().message,
              101);
}

void fail_fast(const std::string& report, int status) {
  std::fputs((report + "\n").c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace quillon::shell
