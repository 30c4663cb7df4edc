#pragma once
// The updater: the compiled-in settings joined with this program (its name,
// version, platform and arguments) and the network bounds every request keeps.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/configuration.hpp"
#include "update/result.hpp"
#include "update/semver.hpp"

namespace quillon::update {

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
  // Undoes that clean-up when the installer did not start and the program goes on.
  std::function<void()> after_failed_start;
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
  std::function<void()> after_failed_start;
  bool relaunch = true;
  std::optional<std::filesystem::path> ca_file;  // empty: the system's roots
  NetworkBounds bounds;
  std::filesystem::path temp_dir;
};

// The finished updater for these settings and this program; fails when the
// settings name no manifest address or the program cannot find itself.
Result<Updater> make_updater(UpdaterSettings settings, const UpdaterEnvironment& env = {});

}  // namespace quillon::update
