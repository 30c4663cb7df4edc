#pragma once
// The program's own commands, as the grants see them: each name, and whether
// the hosted address's origin holds it. The command table in src/commands
// gives each of these its arm; the build refuses a table that differs.

#include <algorithm>
#include <array>
#include <string_view>

namespace quillon::context {

struct OwnCommand {
  std::string_view name;
  bool hosted = false;  // the hosted origin's run-time grant holds it
};

namespace own {
// In the order the hosted grant lists them, then those it leaves out.
inline constexpr OwnCommand list_printers{"list_printers", true};
inline constexpr OwnCommand printer_settings{"printer_settings", true};
inline constexpr OwnCommand save_printer_settings{"save_printer_settings", true};
inline constexpr OwnCommand print_receipt{"print_receipt", true};
inline constexpr OwnCommand open_cash_drawer{"open_cash_drawer", true};
inline constexpr OwnCommand store_get{"store_get", true};
inline constexpr OwnCommand store_set{"store_set", true};
inline constexpr OwnCommand store_set_many{"store_set_many", true};
inline constexpr OwnCommand store_delete{"store_delete", true};
inline constexpr OwnCommand store_all{"store_all", true};
inline constexpr OwnCommand store_keys{"store_keys", true};
inline constexpr OwnCommand hosted_url{"hosted_url"};
inline constexpr OwnCommand check_update{"check_update"};
inline constexpr OwnCommand install_update{"install_update"};
}  // namespace own

inline constexpr std::array own_command_list = {
    &own::list_printers, &own::printer_settings, &own::save_printer_settings,
    &own::print_receipt, &own::open_cash_drawer, &own::store_get,
    &own::store_set,     &own::store_set_many,   &own::store_delete,
    &own::store_all,     &own::store_keys,       &own::hosted_url,
    &own::check_update,  &own::install_update,
};

// The names pages may reach, sorted.
inline constexpr auto own_commands = [] {
  std::array<std::string_view, own_command_list.size()> names;
  std::ranges::transform(own_command_list, names.begin(), &OwnCommand::name);
  std::ranges::sort(names);
  return names;
}();

}  // namespace quillon::context
