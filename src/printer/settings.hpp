#pragma once
// The receipt printer's settings: how it is reached, the paper and the cash
// drawer, read from a page's value or printer.json's text and written back.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "escpos/escpos.hpp"

namespace quillon::printer {

using escpos::PaperWidth;

struct Connection {
  // A printer installed on this PC, by the spooler's name for it.
  struct System {
    std::string printerName;
    bool operator==(const System&) const = default;
  };
  // A printer on the shop's network, by IP address as typed.
  struct Network {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const Network&) const = default;
  };

  std::variant<System, Network> value;
  bool operator==(const Connection&) const = default;
};

struct PrinterSettings {
  Connection connection;
  PaperWidth paperWidth = PaperWidth::Mm80;
  bool cashDrawer = false;
  bool operator==(const PrinterSettings&) const = default;
};

// The JSON value a page passed as `settings`; a refusal carries the reason.
std::expected<PrinterSettings, std::string> read_printer_settings_value(
    const nlohmann::json& value);
// The text of printer.json: the same rules, and a repeated member that counts
// refuses the document.
std::expected<PrinterSettings, std::string> parse_printer_settings(std::string_view text);
// No white space at all: the answer of printer_settings.
std::string write_printer_settings(const PrinterSettings& settings);
// Two-space indent, one member a line, no final line feed: the file's content.
std::string write_printer_settings_pretty(const PrinterSettings& settings);

}  // namespace quillon::printer
