#pragma once
// The one failure every command can return to a page: a fixed code and a
// sentence for till staff. Every code and message of the program is built here,
// so no body can invent a text or leak a technical cause.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillon::base {

struct CommandError {
  std::string_view code;  // always one of the constants below
  std::string message;

  bool operator==(const CommandError&) const = default;
};

// {"code":…,"message":…}, in that order, nothing else.
nlohmann::json serialize_command_error(const CommandError& error);

namespace codes {
inline constexpr std::string_view store_failed = "store_failed";
inline constexpr std::string_view invalid_store = "invalid_store";
inline constexpr std::string_view printer_failed = "printer_failed";
inline constexpr std::string_view printer_not_set_up = "printer_not_set_up";
inline constexpr std::string_view drawer_not_set_up = "drawer_not_set_up";
inline constexpr std::string_view invalid_printer = "invalid_printer";
inline constexpr std::string_view printer_unreachable = "printer_unreachable";
inline constexpr std::string_view update_failed = "update_failed";
}  // namespace codes

// The four reasons a printer connection is refused.
enum class InvalidPrinter {
  choose_printer,    // a system printer whose name is blank
  enter_address,     // a network host that is not an IP address literal
  not_shop_network,  // an address outside the shop's private and link-local blocks
  enter_port,        // port 0
};

namespace errors {
CommandError store_failed();
CommandError invalid_store(std::string_view part);
CommandError settings_folder_missing();
CommandError printer_save_failed();
CommandError printer_list_failed();
CommandError printer_refused_receipt(std::string_view printer_name);
CommandError printing_stopped();
CommandError printer_not_set_up();
CommandError drawer_not_set_up();
CommandError invalid_printer(InvalidPrinter reason);
CommandError printer_unreachable(std::string_view host, std::uint16_t port);
CommandError update_failed();
}  // namespace errors

}  // namespace quillon::base
