/*
 * Works out the user's data, configuration and cache folders from environment variables alone,
 * without creating them or checking that they exist.
 */
#include "platform/folders.hpp"

#include <cstdlib>

namespace quillon::platform {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) {
    std::filesystem::path path(value);
    // A relative value such as "data" is treated as if unset and falls through to HOME.
    if (path.is_absolute()) return path;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  std::filesystem::path path(home);
  if (!path.is_absolute()) return std::nullopt;
  // With HOME=/home/user and ".config" this gives /home/user/.config.
  return path / fallback;
}

}  // namespace

std::optional<std::filesystem::path> user_data_dir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> user_config_dir() {
  return xdg_dir("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> user_cache_dir() {
  return xdg_dir("XDG_CACHE_HOME", ".cache");
}

}  // namespace quillon::platform
