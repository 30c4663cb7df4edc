// The program's own permissions, the shell's default command set and the
// command authority that matches a call against the grants.
#include <algorithm>
#include <array>

#include "context/grants.hpp"

namespace quillon::context {
namespace {

// Holds the command names and decides whether a call from a given window and page is granted.
// compiled() fills the allowed map for local pages in "main", and add_capability can later append
// entries through the program's own permissions. allows() classifies the page as local or remote,
// then asks the denied map before the allowed one, so a denial wins over any grant. A command
// without an entry is refused. The permission list is built on first use and not changed
// afterwards, which lets other functions keep pointers into it.
constexpr std::array<std::string_view, 9> path_commands = {
    "path.basename",
    "path.dirname",
    "path.extname",
    "path.is_absolute",
    "path.join",
    "path.normalize",
    "path.resolve",
    "path.resolve_directory",
    "path.resolve_side_executable",
};
constexpr std::array<std::string_view, 4> event_commands = {"event.emit", "event.emit_to",
                                                            "event.listen", "event.unlisten"};
constexpr std::array<std::string_view, 28> window_commands = {
    "window.list",
    "window.scale_factor",
    "window.inner_position",
    "window.outer_position",
    "window.inner_size",
    "window.outer_size",
    "window.current_monitor",
    "window.primary_monitor",
    "window.monitor_from_point",
    "window.available_monitors",
    "window.cursor_position",
    "window.theme",
    "window.title",
    "window.is_focused",
    "window.is_maximized",
    "window.is_minimized",
    "window.is_visible",
    "window.is_decorated",
    "window.is_resizable",
    "window.is_enabled",
    "window.is_fullscreen",
    "window.is_maximizable",
    "window.is_minimizable",
    "window.is_closable",
    "window.is_always_on_top",
    "window.is_on_all_desktops",
    "window.label",
    "window.toggle_maximize",
};
constexpr std::array<std::string_view, 4> webview_commands = {
    "webview.list", "webview.position", "webview.size", "webview.toggle_devtools"};
constexpr std::array<std::string_view, 8> app_commands = {
    "app.product_name",  "app.version",        "app.identifier",
    "app.shell_version", "app.installer_kind", "app.supports_multiple_windows",
    "app.listen",        "app.unlisten",
};
constexpr std::array<std::string_view, 5> image_commands = {
    "image.from_bytes", "image.from_file", "image.empty", "image.pixels", "image.size"};
constexpr std::array<std::string_view, 1> resources_commands = {"resources.close"};
constexpr std::array<std::string_view, 22> menu_commands = {
    "menu.create",
    "menu.create_default",
    "menu.append",
    "menu.prepend",
    "menu.insert",
    "menu.remove",
    "menu.remove_at",
    "menu.items",
    "menu.get",
    "menu.popup",
    "menu.set_as_app_menu",
    "menu.set_as_window_menu",
    "menu.item_text",
    "menu.set_item_text",
    "menu.item_enabled",
    "menu.set_item_enabled",
    "menu.set_item_accelerator",
    "menu.item_checked",
    "menu.set_item_checked",
    "menu.set_item_icon",
    "menu.set_as_windows_submenu",
    "menu.set_as_help_submenu",
};
constexpr std::array<std::string_view, 16> tray_commands = {
    "tray.create",
    "tray.find",
    "tray.remove",
    "tray.list",
    "tray.set_icon",
    "tray.set_menu",
    "tray.set_tooltip",
    "tray.set_title",
    "tray.set_visible",
    "tray.set_icon_template",
    "tray.set_menu_on_left_click",
    "tray.set_temp_folder",
    "tray.icon",
    "tray.tooltip",
    "tray.title",
    "tray.is_visible",
};

// compiled() grants every name reached from here, so adding one to an area's array also hands it
// to local pages. The array sizes must equal the number of names: a size set too large would leave
// empty names at the end.
constexpr std::array<ShellArea, 9> default_set = {{
    {"path", path_commands},
    {"event", event_commands},
    {"window", window_commands},
    {"webview", webview_commands},
    {"app", app_commands},
    {"image", image_commands},
    {"resources", resources_commands},
    {"menu", menu_commands},
    {"tray", tray_commands},
}};

// Kept out of default_set, since whatever stands there is granted by compiled().
constexpr std::array<std::string_view, 3> opener = {"opener.open_url", "opener.open_path",
                                                    "opener.reveal_item"};
constexpr std::array<std::string_view, 4> updater = {
    "updater.check", "updater.download", "updater.install", "updater.download_and_install"};

// Turns "store_set_many" into "store-set-many". The permission list and the hosted capability both
// build their identifiers with it, so the exact comparison in find_permission succeeds.
std::string dashed(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// Each command yields a neighbouring pair: store_get gives "allow-store-get", with the command in
// its allow list, and "deny-store-get", with it in its deny list.
std::vector<Permission> make_permissions() {
  std::vector<Permission> out;
  out.reserve(own_commands.size() * 2);
  for (std::string_view command : own_commands) {
    out.push_back({"allow-" + dashed(command), {std::string(command)}, {}});
    out.push_back({"deny-" + dashed(command), {}, {std::string(command)}});
  }
  return out;
}

bool valid_url_pattern(std::string_view pattern) {
  const std::size_t sep = pattern.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  const std::string_view scheme = pattern.substr(0, sep);
  auto scheme_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  };
  if (!std::all_of(scheme.begin(), scheme.end(), scheme_char)) return false;
  const std::string_view rest = pattern.substr(sep + 3);
  const std::size_t host_end = rest.find_first_of("/?#");
  return host_end != 0 && !rest.empty();
}

// Local entries answer just for local pages and remote entries just for remote ones, where the URL
// pattern must match as well. An entry with no window patterns matches no window.
bool entry_matches(const GrantEntry& entry, std::string_view window_label, bool local,
                   std::string_view page_url) {
  if (local != (entry.context == ExecutionContext::local)) return false;
  if (!local && !glob_match(entry.url_pattern, page_url)) return false;
  return std::any_of(entry.windows.begin(), entry.windows.end(),
                     [&](const std::string& p) { return glob_match(p, window_label); });
}

bool any_matches(const std::map<std::string, std::vector<GrantEntry>, std::less<>>& grants,
                 std::string_view command, std::string_view window_label, bool local,
                 std::string_view page_url) {
  // The map's transparent comparator lets the view be looked up without building a string.
  const auto found = grants.find(command);
  if (found == grants.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(), [&](const GrantEntry& e) {
    return entry_matches(e, window_label, local, page_url);
  });
}

}  // namespace

const std::vector<Permission>& own_permissions() {
  static const std::vector<Permission> permissions = make_permissions();
  return permissions;
}

// Scans the whole list and compares exactly; null tells add_capability that the name is unknown.
const Permission* find_permission(std::string_view identifier) {
  for (const Permission& p : own_permissions()) {
    if (p.identifier == identifier) return &p;
  }
  return nullptr;
}

std::span<const ShellArea> shell_default_command_set() { return default_set; }
std::span<const std::string_view> opener_commands() { return opener; }
std::span<const std::string_view> updater_commands() { return updater; }

bool is_local_page(const base::Url& url) {
  // An address turned down here counts as remote in allows(), so the local grants do not reach it.
  if (!url.username().empty() || !url.password().empty() || url.port()) return false;
  return url.scheme() == local_scheme && url.host() == std::optional<std::string>(local_host);
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one back-tracking point per star.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, so a star in the pattern is a wildcard even where the
    // text holds a star.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the latest star swallow one more character and retries. For "a*c" on "abcc" the star
      // first takes "b", the pattern ends one character early, and the star then takes "bc" to
      // reach a match.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up, so anything but stars left in the pattern means it was too short.
  return p == pattern.size();
}

Capability hosted_app_capability(const base::Url& hosted_address) {
  Capability capability;
  capability.identifier = "hosted-app";
  // The slash ends the origin before the star begins. Without it the pattern would also match
  // longer host names that start the same way, or other ports.
  capability.remote_urls.push_back(hosted_address.origin().serialize() + "/*");
  capability.local = true;
  capability.windows.push_back("main");
  for (const OwnCommand* command : own_command_list) {
    // Commands not marked as hosted, such as install_update, are left out here, so this capability
    // does not give them to the hosted pages.
    if (command->hosted) capability.permissions.push_back("allow-" + dashed(command->name));
  }
  return capability;
}

CommandAuthority CommandAuthority::compiled() {
  CommandAuthority authority;
  // One entry is copied into the list of each command; no denials are recorded at this stage.
  const GrantEntry local_main{ExecutionContext::local, {}, {"main"}, {}};
  for (std::string_view command : own_commands) {
    authority.allowed_[std::string(command)].push_back(local_main);
  }
  for (const ShellArea& area : default_set) {
    for (std::string_view command : area.commands) {
      authority.allowed_[std::string(command)].push_back(local_main);
    }
  }
  return authority;
}

bool CommandAuthority::allows(std::string_view command, std::string_view window_label,
                              const base::Url& page) const {
  // Patterns are matched against the address in its serialized form.
  const std::string page_url = page.href();
  const bool local = is_local_page(page);
  // Must come before the allowed lookup, as a command may have matching entries in both maps.
  if (any_matches(denied_, command, window_label, local, page_url)) return false;
  return any_matches(allowed_, command, window_label, local, page_url);
}

bool CommandAuthority::allows(std::string_view command, std::string_view window_label,
                              std::string_view page_url) const {
  const auto parsed = base::Url::parse(page_url);
  // The && keeps the result from being dereferenced when parsing failed.
  return parsed && allows(command, window_label, *parsed);
}

std::expected<void, base::StartupError> CommandAuthority::add_capability(
    const Capability& capability) {
  // Names and patterns are all checked before either map is touched, which is what leaves the
  // grants unchanged on refusal.
  std::vector<const Permission*> permissions;
  for (const std::string& name : capability.permissions) {
    const Permission* permission = find_permission(name);
    if (permission == nullptr) {
      return std::unexpected("Permission " + name + " not found for capability " +
                             capability.identifier);
    }
    permissions.push_back(permission);
  }
  for (const std::string& pattern : capability.remote_urls) {
    if (!valid_url_pattern(pattern)) {
      return std::unexpected("invalid URL pattern " + pattern + " in capability " +
                             capability.identifier);
    }
  }
  // One entry for local pages, if wanted, plus one per URL pattern. The hosted capability makes
  // two, and its eleven commands thus add 22 entries. With neither, the call succeeds and grants
  // nothing.
  std::vector<GrantEntry> entries;
  if (capability.local) {
    entries.push_back({ExecutionContext::local, {}, capability.windows, capability.webviews});
  }
  for (const std::string& pattern : capability.remote_urls) {
    entries.push_back({ExecutionContext::remote, pattern, capability.windows, capability.webviews});
  }
  for (const Permission* permission : permissions) {
    for (const std::string& command : permission->allow) {
      // Creates the list on a command's first grant and otherwise appends. Nothing is merged, so
      // adding a capability twice stores its entries twice without changing what allows() answers.
      auto& list = allowed_[command];
      list.insert(list.end(), entries.begin(), entries.end());
    }
    for (const std::string& command : permission->deny) {
      auto& list = denied_[command];
      list.insert(list.end(), entries.begin(), entries.end());
    }
  }
  return {};
}

}  // namespace quillon::context
