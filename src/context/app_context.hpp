#pragma once
// The compiled-in context: everything that configures the shell, the window's
// pages and the updater, gathered once per run into one `AppContext`. Nothing
// here touches a web view.

#include <expected>
#include <optional>
#include <string_view>

#include "base/startup_error.hpp"
#include "context/assets.hpp"
#include "context/configuration.hpp"
#include "context/grants.hpp"
#include "context/serving.hpp"
#include "context/window_icon.hpp"

namespace quillon::context {

struct AppContext {
  Configuration config;
  AssetProvider assets;
  std::optional<WindowIcon> default_icon;
  CommandAuthority authority;

  // Convenience for the shell's local-scheme handler.
  ServedAsset serve(std::string_view request_path) const;
};

// Builds the context once, on start-up's context thread.
std::expected<AppContext, base::StartupError> build_app_context(AssetTable table);

}  // namespace quillon::context
