/*
 * Decides whether a connection may be used and turns a typed host into address bytes. For a
 * network printer the text is trimmed, read as IPv4 or else IPv6, and the bytes are tested against
 * the permitted ranges. Host names are never looked up, so the address that was checked is the one
 * the transport receives.
 */
#include "printer/validate.hpp"

#include <charconv>

#include "base/ipv6.hpp"
#include "base/utf8.hpp"
#include "printer/settings.hpp"

namespace quillon::printer {

namespace {

using base::InvalidPrinter;

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Dotted decimal: four parts of one to three digits, at most 255, no leading zero.
std::optional<std::array<std::uint8_t, 4>> read_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  for (std::size_t part = 0; part < 4; ++part) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // A lone 0 is allowed but 01 is not. The limit of three digits also keeps the value at 999 or
    // less, so from_chars cannot overflow.
    if (digits == 0 || digits > 3 || (digits > 1 && text[0] == '0')) return std::nullopt;
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + digits, value);
    if (value > 255) return std::nullopt;
    out[part] = static_cast<std::uint8_t>(value);
    text.remove_prefix(digits);
    if (part < 3) {
      if (text.empty() || text[0] != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  // Anything left after the fourth part, such as a fifth part or a port, refuses the text.
  if (!text.empty()) return std::nullopt;
  return out;
}

// Allows the private and link-local ranges of IPv4 and IPv6. Loopback is outside them, and so is
// an IPv4 address written in IPv6's mapped form.
bool shop_network(const IpAddress& a) {
  const auto& b = a.bytes;
  if (!a.v6) {
    return b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) ||
           (b[0] == 192 && b[1] == 168) || (b[0] == 169 && b[1] == 254);
  }
  // The masks compare the top 7 and top 10 bits: 0xFD12 & 0xFE00 is 0xFC00 and passes, as does
  // 0xFEBF & 0xFFC0, which is 0xFE80.
  const unsigned first = (unsigned{b[0]} << 8) | b[1];
  return (first & 0xFE00) == 0xFC00 || (first & 0xFFC0) == 0xFE80;
}

std::unexpected<CommandError> refuse(InvalidPrinter reason) {
  return std::unexpected(base::errors::invalid_printer(reason));
}

}  // namespace

// Works in one forward pass, as UTF-8 is decoded from the front. For " a b " begin becomes 1 and
// end moves from 2 to 4, so the inner space stays. The result is a view into the caller's text and
// must not outlive it.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last byte that is not white space
  for (std::size_t i = 0; i < text.size();) {
    // A byte that does not start a sequence stands for itself (and is no white space).
    const auto scalar = base::decode_scalar(text, i, base::Utf8Policy::shape_only);
    if (!is_white_space(scalar.value)) {
      if (end == 0) begin = i;
      end = i + scalar.length;
    }
    i += scalar.length;
  }
  return end == 0 ? std::string_view{} : text.substr(begin, end - begin);
}

std::optional<IpAddress> read_ip_literal(std::string_view text) {
  if (auto v4 = read_ipv4(text)) {
    IpAddress address;
    std::copy(v4->begin(), v4->end(), address.bytes.begin());
    return address;
  }
  if (auto v6 = base::read_ipv6(text)) {
    IpAddress address{true, {}};
    for (std::size_t i = 0; i < v6->size(); ++i) {
      // Splits each 16-bit group high byte first, so 0xFE80 becomes 0xFE, 0x80, the order
      // shop_network reads.
      address.bytes[2 * i] = static_cast<std::uint8_t>((*v6)[i] >> 8);
      address.bytes[2 * i + 1] = static_cast<std::uint8_t>((*v6)[i] & 0xFF);
    }
    return address;
  }
  return std::nullopt;
}

std::optional<NetworkPrinter> read_network_printer(std::string_view host, std::uint16_t port) {
  const std::string_view trimmed = trim_white_space(host);
  const auto address = read_ip_literal(trimmed);
  if (!address) return std::nullopt;
  return NetworkPrinter{std::string(trimmed), *address, port};
}

std::expected<CheckedConnection, CommandError> validate_connection(const Connection& connection) {
  if (const auto* system = std::get_if<Connection::System>(&connection.value)) {
    if (trim_white_space(system->printerName).empty())
      return refuse(InvalidPrinter::choose_printer);
    // Trimming served only the emptiness test; the name goes on exactly as given, outer spaces
    // included.
    return *system;
  }
  const auto& network = std::get<Connection::Network>(connection.value);
  // The first failing check gives the reason: address, then network, then port.
  auto printer = read_network_printer(network.host, network.port);
  if (!printer) return refuse(InvalidPrinter::enter_address);
  if (!shop_network(printer->address)) return refuse(InvalidPrinter::not_shop_network);
  if (network.port == 0) return refuse(InvalidPrinter::enter_port);
  return std::move(*printer);
}

}  // namespace quillon::printer
