#pragma once
// The commands pages may reach and who holds them: the program's own
// commands and permissions, the shell's default command set, the local
// origin, and the command authority the bridge asks before every call.

#include <array>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/startup_error.hpp"
#include "base/url.hpp"
#include "build_settings.hpp"
#include "context/own_commands.hpp"

namespace quillon::context {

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

}  // namespace quillon::context
