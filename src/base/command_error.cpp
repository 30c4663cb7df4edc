/*
 * Builds the failures that commands report, each pairing a fixed code with a sentence, and turns
 * one into JSON. Several failures share `printer_failed`, so a page can tell those apart only by
 * their sentence. Three builders put the caller's text into the sentence unchanged: the store
 * name, the printer name and the host.
 */
#include "base/command_error.hpp"

namespace quillon::base {

// Both members are copied, so the JSON doesn't depend on `error` afterwards.
// `printer_not_set_up()` gives {"code":"printer_not_set_up","message":"No receipt printer is set
// up on this PC."}.
nlohmann::json serialize_command_error(const CommandError& error) {
  // nlohmann::json keeps members sorted by key; "code" sorts before "message".
  return nlohmann::json{{"code", std::string(error.code)}, {"message", error.message}};
}

namespace errors {

CommandError store_failed() {
  // `code` is a view that owns nothing. The constants in `codes` last as long as the program, so
  // the returned error can be kept; a view of a temporary string would dangle.
  return {codes::store_failed, "This PC couldn't read or save the till's offline data."};
}

CommandError invalid_store(std::string_view part) {
  return {codes::invalid_store, "There is no offline store called \"" + std::string(part) + "\"."};
}

CommandError settings_folder_missing() {
  return {codes::printer_failed, "Couldn't find this PC's settings folder."};
}

CommandError printer_save_failed() {
  return {codes::printer_failed, "Couldn't save the printer on this PC."};
}

CommandError printer_list_failed() {
  return {codes::printer_failed, "Couldn't list this PC's printers."};
}

CommandError printer_refused_receipt(std::string_view printer_name) {
  return {codes::printer_failed, "The printer \"" + std::string(printer_name) +
                                     "\" didn't take the receipt. Check it is switched on and "
                                     "has paper."};
}

CommandError printing_stopped() {
  return {codes::printer_failed, "Printing stopped unexpectedly. Try again."};
}

CommandError printer_not_set_up() {
  return {codes::printer_not_set_up, "No receipt printer is set up on this PC."};
}

CommandError drawer_not_set_up() {
  return {codes::drawer_not_set_up, "No cash drawer is set up on this PC."};
}

CommandError invalid_printer(InvalidPrinter reason) {
  switch (reason) {
    case InvalidPrinter::choose_printer:
      return {codes::invalid_printer, "Choose a printer."};
    case InvalidPrinter::enter_address:
      return {codes::invalid_printer, "Enter the printer's IP address, for example 192.168.1.50."};
    case InvalidPrinter::not_shop_network:
      return {codes::invalid_printer,
              "The printer must be on this shop's network: an address starting 192.168., 10. "
              "or 172.16. to 172.31."};
    // Leaves the switch for the return below it, which also gives a value outside the enumeration
    // a result.
    case InvalidPrinter::enter_port:
      break;
  }
  return {codes::invalid_printer, "Enter the printer's port. Most receipt printers use 9100."};
}

CommandError printer_unreachable(std::string_view host, std::uint16_t port) {
  return {codes::printer_unreachable,
          "Can't reach the printer at " + std::string(host) + ":" + std::to_string(port) +
              ". Check it is switched on and on the same network as this PC."};
}

CommandError update_failed() {
  return {codes::update_failed,
          "The update couldn't be installed. Quillon will try again next time it starts."};
}

}  // namespace errors

}  // namespace quillon::base
