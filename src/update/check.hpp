#pragma once
// The update check: fills in the manifest address, asks the update service,
// reads its manifest and decides whether its release is newer. Blocks on the
// network.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "update/result.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

namespace quillon::update {

std::string encode_version_for_url(std::string_view version);
std::string installer_kind_name(std::optional<InstallerKind> kind);
// Fills the placeholders of one endpoint; fails when the result is no URL.
Result<std::string> fill_manifest_address(std::string_view endpoint, const SemVer& current,
                                          const PlatformTarget& platform);

bool is_rfc3339(std::string_view text);

struct ManifestPlatform {
  std::string url;
  std::string signature;
};

struct UpdateManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::vector<std::pair<std::string, ManifestPlatform>>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

Result<UpdateManifest> read_manifest(const nlohmann::json& json);
std::vector<std::string> platform_keys(const PlatformTarget& platform);
// The download for this PC, by the platform keys in order.
Result<ManifestPlatform> choose_download(const UpdateManifest& manifest,
                                         const PlatformTarget& platform);

struct AvailableUpdate {
  std::string version;          // canonical text of the release
  std::string current_version;  // canonical text of the running program
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string download_url;
  std::string signature;
  nlohmann::json manifest;
  Updater updater;  // the context the download and hand-over use
};

// Blocks on the network; none means no newer release.
Result<std::optional<AvailableUpdate>> check_for_update(const Updater& updater);

}  // namespace quillon::update
