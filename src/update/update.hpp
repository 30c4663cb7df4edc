#pragma once
// Signed self-updates: fills in the manifest address, asks the update service,
// decides whether its release is newer, downloads and verifies the installer
// against the compiled-in minisign key, and hands over to the installer.
// Failures carry a cause for diagnostics only; the commands drop it.

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.hpp"

namespace quillon::update {

struct Failure {
  std::string cause;
};

template <class T>
using Result = std::expected<T, Failure>;

// ---- Semantic Versioning 2.0.0 ----

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build metadata identifiers

  std::string text() const;  // canonical text
  bool operator==(const SemVer&) const = default;
};

std::optional<SemVer> parse_semver(std::string_view text);
// Precedence, with build metadata ordered after the pre-release (a version
// without build metadata is the lower).
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b);
// Removes every leading lower-case "v".
std::string_view strip_leading_v(std::string_view text);

// ---- settings and the updater ----

using context::InstallMode;
using context::UpdaterSettings;
enum class InstallerKind { nsis, msi };

// What the build is packaged for.
struct PlatformTarget {
  std::string_view target;
  std::string_view arch;
  std::optional<InstallerKind> kind;
};

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view build_arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view build_arch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr std::string_view build_arch = "i686";
#else
inline constexpr std::string_view build_arch = "unknown";
#endif

#ifdef _WIN32
inline constexpr PlatformTarget build_platform{"windows", build_arch, InstallerKind::nsis};
#else
inline constexpr PlatformTarget build_platform{"linux", build_arch, InstallerKind::nsis};
#endif

// How long the network may keep an update waiting: the connection, its TLS
// handshake included, must be made within `connect`, and an answer that
// brings less than a byte a second for `stall` ends. Without them a check
// whose connection died mid-answer would wait for good.
struct NetworkBounds {
  std::chrono::milliseconds connect{30000};
  std::chrono::seconds stall{60};
};

// Optional shared state beside the settings: the shell's clean-up before exit,
// and, for test builds, a CA file, a temporary folder, the own arguments and
// shorter network bounds.
struct UpdaterEnvironment {
  std::function<void()> before_exit;
  std::optional<std::filesystem::path> ca_file;
  std::optional<std::filesystem::path> temp_dir;
  std::optional<std::vector<std::string>> arguments;
  std::optional<PlatformTarget> platform;
  std::optional<NetworkBounds> bounds;
};

struct Updater {
  UpdaterSettings settings;
  std::string product_name;
  SemVer current_version;
  PlatformTarget platform = build_platform;
  std::vector<std::string> arguments;  // the program's own, without its path
  std::function<void()> before_exit;
  bool relaunch = true;
  std::optional<std::filesystem::path> ca_file;  // empty: the system's roots
  NetworkBounds bounds;
  std::filesystem::path temp_dir;
};

// The finished updater for these settings and this program; fails when the
// settings name no manifest address or the program cannot find itself.
Result<Updater> make_updater(UpdaterSettings settings, const UpdaterEnvironment& env = {});

// ---- the check ----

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

// ---- download, signature, hand-over ----

// Blocks on the network; the bytes are verified before they are returned.
Result<std::vector<std::uint8_t>> fetch_update(const AvailableUpdate& update);

Result<void> verify_update_signature(std::span<const std::uint8_t> bytes,
                                     std::string_view signature_text, std::string_view pubkey_text,
                                     std::string_view release_version);

enum class DownloadKind { zip, nsis, msi };
std::optional<DownloadKind> recognise_download(std::span<const std::uint8_t> bytes);

std::string escape_msi_argument(std::string_view argument);

struct InstallerCommand {
  std::string program;
  std::vector<std::string> arguments;
  // The arguments joined with one space, as the Windows start takes them.
  std::string parameters() const;
};

// `installer` is the path of the written or extracted installer file.
InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& installer,
                                   InstallMode mode, const std::vector<std::string>& own_arguments,
                                   bool relaunch);

// Writes or extracts the installer, runs the clean-up, starts it and calls
// `exit(0)`. Returns only when starting failed, or when `exit` came back.
Result<void> hand_over_to_installer(const AvailableUpdate& update,
                                    std::span<const std::uint8_t> bytes,
                                    const std::function<void(int)>& exit);

}  // namespace quillon::update
