#pragma once
// The program's identity and compiled-in configuration: its name, version and
// folder identifier, the pages' content security policy as configured, and
// the updater's settings.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::context {

struct AppIdentity {
  std::string_view product_name;  // "Quillon": window title, installer names
  std::string_view version;       // "0.1.0", the version the update check compares with
  std::string_view identifier;    // names the per-user folders
  // The package details.
  std::string_view package_name;  // "quillon-desktop"
  std::string_view description;
  std::string_view authors;  // none
};

// The kind of installer that delivers this program, which the shell's own
// query answers to a page: "nsis".
inline constexpr std::string_view installer_kind = "nsis";

const AppIdentity& app_identity();

// The policy of the compiled-in pages, exactly as configured (six directives).
std::string_view content_security_policy();
// Directives that serving must leave exactly as configured: "style-src".
std::span<const std::string_view> protected_csp_directives();

// How the installer runs on Windows: "basicUi", "quiet" or "passive".
enum class InstallMode { basic_ui, quiet, passive };

// The updater's settings.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  // one manifest address with "{{target}}" in its path
  std::string pubkey;                  // base64 of a two-line minisign public-key file
  InstallMode install_mode = InstallMode::passive;
};

UpdaterSettings updater_settings();

struct Configuration {
  AppIdentity identity;
  std::string content_security_policy;
  std::vector<std::string> protected_csp_directives;
  UpdaterSettings updater;
};

}  // namespace quillon::context
