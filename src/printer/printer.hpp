#pragma once
// The till's receipt printer: its settings and their file printer.json, the
// checks a connection must pass, delivery of a byte stream over TCP or through
// the system spooler, the printer listing, and the jobs the printing commands
// run. Every call here blocks; callers put it on a thread that may wait.

#include <array>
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
#include <utility>
#include <variant>
#include <vector>

#include "base/command_error.hpp"
#include "escpos/escpos.hpp"
#include "platform/spooler.hpp"

namespace quillon::printer {

using base::CommandError;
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

// ---- settings and printer.json ----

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

// The settings file's name in the program's folder.
inline constexpr std::string_view settings_file_name = "printer.json";

// printer.json in the program's config folder `folder`.
std::filesystem::path printer_settings_path(const std::filesystem::path& folder);
// None for every failure: no file, unreadable or refused text.
std::optional<PrinterSettings> load_printer_settings(const std::filesystem::path& folder);
// Validates, then writes the file in place, making the folder when it is not
// there yet; answers the save's CommandError.
std::expected<void, CommandError> save_printer_settings(const std::filesystem::path& folder,
                                                        const PrinterSettings& settings);

// ---- validation ----

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four
};

// A network printer's address as it was read: the trimmed text, which the
// messages show, and the address it names.
struct NetworkPrinter {
  std::string host;
  IpAddress address;
  std::uint16_t port = 0;
};

// A connection that passed the checks, read once for the transport.
using CheckedConnection = std::variant<Connection::System, NetworkPrinter>;

// Dotted-decimal IPv4 (no leading zeros), or IPv6 text form; nothing else.
std::optional<IpAddress> read_ip_literal(std::string_view text);
// Unicode White_Space trimmed from both ends.
std::string_view trim_white_space(std::string_view text);
// The trimmed host as an IP literal, with no other check.
std::optional<NetworkPrinter> read_network_printer(std::string_view host, std::uint16_t port);
std::expected<CheckedConnection, CommandError> validate_connection(const Connection& connection);

// ---- transports ----

// Validates the connection, then delivers the bytes whole.
std::expected<void, CommandError> send_to_printer(
    const Connection& connection, std::span<const std::uint8_t> bytes,
    platform::Spooler& spooler = platform::system_spooler());
// The network leg of send_to_printer, without the checks.
std::expected<void, CommandError> send_over_tcp(const NetworkPrinter& printer,
                                                std::span<const std::uint8_t> bytes);
// One RAW document of one page, named "Quillon receipt".
std::expected<void, CommandError> print_via_spooler(platform::Spooler& spooler,
                                                    std::string_view printer_name,
                                                    std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::string>, CommandError> enumerate_printers(
    platform::Spooler& spooler = platform::system_spooler());

// ---- jobs ----

// ESC @, then ESC p 0 25 250: a 50 ms pulse on the drawer connector.
inline constexpr std::array<std::uint8_t, 7> drawer_kick{0x1B, 0x40, 0x1B, 0x70, 0x00, 0x19, 0xFA};

std::expected<void, CommandError> print_job(
    const escpos::Receipt& receipt, const Connection& connection, PaperWidth paper,
    platform::Spooler& spooler = platform::system_spooler());
std::expected<void, CommandError> drawer_job(
    const Connection& connection, platform::Spooler& spooler = platform::system_spooler());

}  // namespace quillon::printer
