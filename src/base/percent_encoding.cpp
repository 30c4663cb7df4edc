/*
 * Turns bytes into %XX escapes and back, one byte at a time, with no view of characters: a
 * two-byte UTF-8 character becomes two escapes. Decoding is a single pass, so "%2541" gives "%41"
 * and not "A".
 */
#include "base/percent_encoding.hpp"

#include "base/url_text.hpp"

namespace quillon::base {

namespace {

bool in_set(unsigned char c, EncodeSet set) {
  // No set lists '%', so escapes already in the input pass through percent_encode unchanged.
  if (c < 0x20 || c > 0x7e) return true;
  auto any = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != chars.npos; };
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return any(" \"<>`");
    case EncodeSet::query:
      return any(" \"#<>");
    case EncodeSet::special_query:
      return any(" \"#<>'");
    case EncodeSet::path:
      return any(" \"#<>?^`{}");
    case EncodeSet::userinfo:
      return any(" \"#<>?^`{}/:;=@[\\]|");
  }
  return false;
}

}  // namespace

std::string percent_encode(std::string_view input, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(input.size());
  for (char ch : input) {
    // Unsigned, so that bytes from 0x80 up do not give a negative index into digits.
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string percent_decode(std::string_view input) {
  using url_text::hex_value;
  using url_text::is_hex;
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Both digits must lie inside the input; a cut-off "%4" at the end is copied as it is.
    if (input[i] == '%' && i + 2 < input.size() && is_hex(input[i + 1]) && is_hex(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace quillon::base
