#pragma once
// The user's per-user folders. On Windows these are the roaming and local
// application-data folders; here they are the XDG base directories.

#include <filesystem>
#include <optional>

namespace quillon::platform {

// Where the till's data lives ($XDG_DATA_HOME or ~/.local/share).
std::optional<std::filesystem::path> user_data_dir();
// Where earlier versions kept printer.json ($XDG_CONFIG_HOME or ~/.config).
std::optional<std::filesystem::path> user_config_dir();
// Where the web view keeps its own data ($XDG_CACHE_HOME or ~/.cache).
std::optional<std::filesystem::path> user_cache_dir();

}  // namespace quillon::platform
