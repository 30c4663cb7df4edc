/*
 * Turns the raw host text of an address into its serialized form, or into an error that says why
 * it is refused. parse_host picks one of three routes: bracketed text is read as IPv6, the host of
 * a scheme that is not special is only checked and escaped, and the rest is decoded and put
 * through IDNA. A domain whose last label looks numeric then has to parse as IPv4. The helpers
 * keep no state between calls.
 */
#include "base/url_host.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/idna.hpp"
#include "base/ipv6.hpp"
#include "base/percent_encoding.hpp"
#include "base/url_text.hpp"

namespace quillon::base {

namespace {

using url_text::hex_value;
using url_text::is_digit;
using url_text::is_hex;
using url_text::split_dots;

bool forbidden_host_char(char c) {
  // The length is given because the set begins with a NUL, where a view built from the bare
  // literal would end.
  return std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::string_view::npos;
}

bool forbidden_domain_char(char c) {
  auto u = static_cast<unsigned char>(c);
  return forbidden_host_char(c) || u < 0x20 || c == '%' || u == 0x7f;
}

// One IPv4 part: decimal, 0x-hex or 0-octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" has no digits left after its prefix and counts as zero.
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit;
    if (radix == 16 && is_hex(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Clamping keeps a long run of digits from wrapping around to a small value. The cap stays
    // above 2^32, the largest limit parse_ipv4 applies, so a clamped number is still refused
    // there.
    if (value > 0xffffffffull * 256) value = 0xffffffffull * 256;  // already too big
  }
  return value;
}

bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // One trailing dot is ignored, so "1.2.3.4." still counts as numeric.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  // Digits alone are enough, even when they are no valid number: "09" is bad octal, yet it sends
  // the host to parse_ipv4, which refuses it.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
         (last[1] == 'x' || last[1] == 'X');
}

std::expected<std::string, std::string> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected("IPv4 address with too many parts");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::unexpected("invalid IPv4 address");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::unexpected("IPv4 part out of range");
  // The last part fills all the bytes the earlier parts leave. "127.1" has two numbers, so the
  // last may go up to 2^24 - 1, and the result is 127.0.0.1.
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected("IPv4 address out of range");
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 255);
    if (shift) out += '.';
  }
  return out;
}

std::expected<std::string, std::string> parse_ipv6(std::string_view input) {
  const auto read = read_ipv6(input);
  if (!read) return std::unexpected(std::string("invalid IPv6 address"));
  const Ipv6Pieces& pieces = *read;
  // Serialize, compressing the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // Since best_len starts at 1, a single zero piece is not compressed, and the strict comparison
    // keeps the first of equal runs.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && pieces[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // Past the first piece, the previous one has already written its colon, so one more
      // completes the "::", as in "1::8".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char buf[8];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, pieces[i], 16);
    out.append(buf, end);
    if (i != 7) out += ':';
  }
  return out + "]";
}

}  // namespace

std::expected<std::string, std::string> parse_host(std::string_view input, bool is_special) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails here too, so the substr below has both brackets to remove.
    if (input.back() != ']') return std::unexpected("unclosed IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!is_special) {
    for (char c : input)
      if (forbidden_host_char(c)) return std::unexpected("forbidden character in host");
    return percent_encode(input, EncodeSet::c0_control);
  }
  auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return ascii;
  // Checked after decoding and IDNA, so that characters these steps produce are tested as well.
  for (char c : *ascii)
    if (forbidden_domain_char(c)) return std::unexpected("forbidden character in host");
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace quillon::base
