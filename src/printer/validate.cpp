#include <charconv>

#include "base/utf8.hpp"
#include "printer/printer.hpp"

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
  if (!text.empty()) return std::nullopt;
  return out;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Groups of one to four hex digits separated by ":", one "::" for a run of
// zero groups, optionally a dotted-decimal tail in the last 32 bits.
std::optional<std::array<std::uint8_t, 16>> read_ipv6(std::string_view text) {
  std::vector<std::uint16_t> head, tail;
  bool gap = false;
  if (text.starts_with("::")) {
    gap = true;
    text.remove_prefix(2);
  }
  auto* groups = gap ? &tail : &head;
  bool v4_tail = false;
  std::array<std::uint8_t, 4> v4{};
  while (!text.empty()) {
    std::size_t digits = 0;
    while (digits < text.size() && is_hex(text[digits])) ++digits;
    if (digits < text.size() && text[digits] == '.') {
      // The dotted tail ends the address.
      auto parsed = read_ipv4(text);
      if (!parsed) return std::nullopt;
      v4 = *parsed;
      v4_tail = true;
      text = {};
      break;
    }
    if (digits == 0 || digits > 4) return std::nullopt;
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + digits, value, 16);
    groups->push_back(static_cast<std::uint16_t>(value));
    text.remove_prefix(digits);
    if (text.empty()) break;
    if (text.starts_with("::")) {
      if (gap) return std::nullopt;
      gap = true;
      groups = &tail;
      text.remove_prefix(2);
    } else if (text[0] == ':') {
      text.remove_prefix(1);
      if (text.empty()) return std::nullopt;  // a trailing single colon
    } else {
      return std::nullopt;
    }
  }
  const std::size_t count = head.size() + tail.size() + (v4_tail ? 2 : 0);
  if (gap ? count > 7 : count != 8) return std::nullopt;

  std::array<std::uint8_t, 16> out{};
  std::size_t at = 0;
  for (auto g : head) out[at++] = g >> 8, out[at++] = g & 0xFF;
  at = 16 - (tail.size() * 2 + (v4_tail ? 4 : 0));
  for (auto g : tail) out[at++] = g >> 8, out[at++] = g & 0xFF;
  if (v4_tail)
    for (auto b : v4) out[at++] = b;
  return out;
}

bool shop_network(const IpAddress& a) {
  const auto& b = a.bytes;
  if (!a.v6) {
    return b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) ||
           (b[0] == 192 && b[1] == 168) || (b[0] == 169 && b[1] == 254);
  }
  const unsigned first = (unsigned{b[0]} << 8) | b[1];
  return (first & 0xFE00) == 0xFC00 || (first & 0xFFC0) == 0xFE80;
}

std::unexpected<CommandError> refuse(InvalidPrinter reason) {
  return std::unexpected(base::errors::invalid_printer(reason));
}

}  // namespace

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
  if (auto v6 = read_ipv6(text)) return IpAddress{true, *v6};
  return std::nullopt;
}

std::expected<void, CommandError> validate_connection(const Connection& connection) {
  if (const auto* system = std::get_if<Connection::System>(&connection.value)) {
    if (trim_white_space(system->printerName).empty())
      return refuse(InvalidPrinter::choose_printer);
    return {};
  }
  const auto& network = std::get<Connection::Network>(connection.value);
  const auto address = read_ip_literal(trim_white_space(network.host));
  if (!address) return refuse(InvalidPrinter::enter_address);
  if (!shop_network(*address)) return refuse(InvalidPrinter::not_shop_network);
  if (network.port == 0) return refuse(InvalidPrinter::enter_port);
  return {};
}

}  // namespace quillon::printer
