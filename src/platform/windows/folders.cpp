// The known folders: roaming application data for the till's data and the
// printer settings, local application data for the web view's own.
#include "platform/folders.hpp"

// windows.h comes first.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

namespace quillon::platform {

namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(result) && path && *path) folder = std::filesystem::path(path);
  CoTaskMemFree(path);  // also when the call failed
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> user_data_dir() {
  return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> user_config_dir() {
  return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> user_cache_dir() {
  return known_folder(FOLDERID_LocalAppData);
}

}  // namespace quillon::platform
