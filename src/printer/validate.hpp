#pragma once
// The checks a printer connection must pass before anything is sent: a
// network printer only by an IP literal on the shop's own network.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/command_error.hpp"
#include "printer/settings.hpp"

namespace quillon::printer {

using base::CommandError;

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

}  // namespace quillon::printer
