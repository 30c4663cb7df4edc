#pragma once
// The compiled-in context: everything that configures the shell, the window's
// pages and the updater, gathered once per run into one `AppContext`. It owns
// the program's identity, the pages' security policy, the updater settings, the
// command permissions and grants, and the compiled-in front end with the way it
// is served under the local origin. Nothing here touches a web view.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/startup_error.hpp"
#include "base/url.hpp"
#include "build_settings.hpp"
#include "context/own_commands.hpp"

namespace quillon::context {

// ---------------------------------------------------------------------------
// Identity and configuration

struct AppIdentity {
  std::string_view product_name;  // "Quillon": window title, installer names
  std::string_view version;       // "0.1.0", the version the update check compares with
  std::string_view identifier;    // names the per-user folders
};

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

// 32-bit RGBA pixels, row by row, no padding.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The default icon of the window `main`; absent when it cannot be loaded.
std::optional<WindowIcon> load_default_window_icon();
// A PNG image as RGBA pixels; absent when it does not decode.
std::optional<WindowIcon> decode_window_icon(std::string_view png);

// ---------------------------------------------------------------------------
// Command permissions and grants

struct Permission {
  std::string identifier;  // "allow-store-get", "deny-store-get", …
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// The program's own manifest: 28 permissions, allow- then deny- for each command.
const std::vector<Permission>& own_permissions();
const Permission* find_permission(std::string_view identifier);

// One of the shell's core areas and the commands of its default permission set.
struct ShellArea {
  std::string_view name;
  std::span<const std::string_view> commands;
};

// The shell's default command set: path, event, window, webview, app, image,
// resources, menu, tray (97 commands).
std::span<const ShellArea> shell_default_command_set();

// Page commands of the URL opener and the updater; defined, granted to nobody.
std::span<const std::string_view> opener_commands();
std::span<const std::string_view> updater_commands();

// The one origin this system's backend serves the compiled-in pages at:
// quillon://localhost on WebKitGTK, http://quillon.localhost on Windows. On
// WebKitGTK, which resolves every *.localhost name to loopback by itself, a
// look-alike (http://quillon.localhost, any port) is whatever else listens
// there; on Windows another port or scheme of that host is not the pages'.
inline constexpr std::string_view local_scheme = build::local_scheme;
inline constexpr std::string_view local_host = build::local_host;
inline constexpr std::string_view local_origin = build::local_origin;

// Whether an address belongs to the compiled-in pages: exactly the local
// origin's scheme and host, no port, no credentials.
bool is_local_page(const base::Url& url);

enum class ExecutionContext { local, remote };

struct GrantEntry {
  ExecutionContext context = ExecutionContext::local;
  std::string url_pattern;            // remote only; "*" matches any run of characters
  std::vector<std::string> windows;   // window-label patterns
  std::vector<std::string> webviews;  // empty: any web view of the window
};

// A capability as the set-up step adds one at run time.
struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> remote_urls;
  bool local = true;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;  // own permissions, named without a prefix
};

// The run-time grant of the hosted address's origin: eleven printing and store
// commands for window "main" under "{origin}/*".
Capability hosted_app_capability(const base::Url& hosted_address);

// The shell's command authority data: who may call what.
class CommandAuthority {
 public:
  // The compile-time grants: local pages in window "main" hold the fourteen
  // own commands and the shell's default command set (111 commands).
  static CommandAuthority compiled();

  // Whether a top-level page at `page` in the window `window_label` may call
  // `command`. Local means the address is a compiled-in page.
  bool allows(std::string_view command, std::string_view window_label, const base::Url& page) const;
  // The same for an address still in text: one that does not parse holds nothing.
  bool allows(std::string_view command, std::string_view window_label,
              std::string_view page_url) const;

  // Adds a run-time capability; refused (with the reason) for an unknown
  // permission or an invalid URL pattern, leaving the grants as they were.
  std::expected<void, base::StartupError> add_capability(const Capability& capability);

  const std::map<std::string, std::vector<GrantEntry>, std::less<>>& grants() const {
    return allowed_;
  }
  const std::map<std::string, std::vector<GrantEntry>, std::less<>>& denials() const {
    return denied_;
  }

 private:
  std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed_;
  std::map<std::string, std::vector<GrantEntry>, std::less<>> denied_;
};

// "*" matches any run of characters (also an empty one); everything else itself.
bool glob_match(std::string_view pattern, std::string_view text);

// ---------------------------------------------------------------------------
// Compiled-in assets

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct AssetEntry {
  std::string_view path;  // "/pos/index.html"
  std::string_view body;  // one brotli stream
};

struct PageScripts {
  std::string_view path;
  std::span<const std::string_view> hashes;  // inline scripts, document order
};

// The built front end, looked up through a perfect hash keyed with `key`.
struct AssetTable {
  std::uint64_t key = 0;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> entries;              // in hash order
  std::span<const std::string_view> script_hashes;  // sorted, one per script file
  std::span<const Displacement> page_displacements;
  std::span<const PageScripts> pages;
};

// The table generated from the built front end when the program is built.
AssetTable compiled_asset_table();

// Perfect-hash slot of `path` for a map of `entries` slots; no allocation.
std::size_t perfect_hash_index(std::uint64_t key, std::span<const Displacement> displacements,
                               std::size_t entries, std::string_view path);

const AssetEntry* find_asset(const AssetTable& table, std::string_view path);
const PageScripts* find_page_scripts(const AssetTable& table, std::string_view path);

// The whole of a brotli stream decoded, or nothing when it is damaged.
std::optional<std::string> decode_brotli(std::string_view compressed);

class AssetProvider {
 public:
  AssetProvider() = default;
  explicit AssetProvider(AssetTable table) : table_(table) {}

  // Decoded anew on every call; a damaged body counts as absent.
  std::optional<std::string> get(std::string_view path) const;
  std::span<const AssetEntry> list() const { return table_.entries; }
  // All script hashes, then the page's own inline-script hashes.
  std::vector<std::string_view> script_hashes(std::string_view page_path) const;

  const AssetTable& table() const { return table_; }

 private:
  AssetTable table_;
};

// The policy for one served page: `extra_script_sources` appended to
// script-src unless it is protected; directives joined with "; ".
std::string complete_csp(std::string_view policy, std::span<const std::string_view> protected_dirs,
                         std::span<const std::string_view> extra_script_sources);

struct ServedAsset {
  int status = 404;         // 200, or 404 when nothing answered
  std::string served_path;  // the table key that answered
  std::string content_type;
  std::optional<std::string> content_security_policy;  // HTML pages only
  std::string body;

  std::vector<std::pair<std::string, std::string>> headers() const;
};

// Serves `request_path` (the path of an address under the local origin, still
// percent-encoded): falls back to "<key>.html", "<key>/index.html", then the
// launcher page "/index.html".
ServedAsset serve_local_request(const AssetProvider& assets, std::string_view policy,
                                std::span<const std::string_view> protected_dirs,
                                std::string_view request_path);

// Content type of a served body, by the extension of its path and its bytes.
std::string_view content_type_for(std::string_view path, std::string_view body);

// ---------------------------------------------------------------------------
// The context itself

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
