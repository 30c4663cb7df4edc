/*
 * Reduces UTF-8 text to printable ASCII, one code point at a time. transliterate_text decodes each
 * scalar and appends what transliterate_char gives for it, which may be one character, three or
 * none. The answers are views into static storage, so they need no allocation and do not expire.
 */
#include "base/utf8.hpp"
#include "escpos/escpos.hpp"

namespace quillon::escpos {

namespace {

// One printable ASCII character per index, so single-character answers can be
// views into static storage.
constexpr char printable_ascii[] =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Takes only 0x20 to 0x7E, since other values would point outside the table. 'A' is 0x41, which
// gives index 33.
std::string_view ascii(char c) {
  return std::string_view(printable_ascii + (static_cast<unsigned char>(c) - 0x20), 1);
}

}  // namespace

std::string_view transliterate_char(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return ascii(static_cast<char>(c));
  switch (c) {
    case 0x0009:
    case 0x00A0:
      return ascii(' ');
    case 0x00B7:
    case 0x2013:
    case 0x2014:
    case 0x2022:
    case 0x2212:
      return ascii('-');
    case 0x00C8:
    case 0x00C9:
    case 0x1EB8:
      return ascii('E');
    case 0x00D2:
    case 0x00D3:
    case 0x1ECC:
      return ascii('O');
    case 0x00D7:
      return ascii('x');
    case 0x1EB9:
      return ascii('e');
    case 0x1ECD:
      return ascii('o');
    case 0x1E62:
      return ascii('S');
    case 0x1E63:
      return ascii('s');
    case 0x2018:
    case 0x2019:
      return ascii('\'');
    case 0x201C:
    case 0x201D:
      return ascii('"');
    case 0x2026:
      return "...";
    case 0x20A6:
      return ascii('N');
    default:
      break;
  }
  if (c >= 0x00E0 && c <= 0x00E4) return ascii('a');
  if (c >= 0x00E8 && c <= 0x00EB) return ascii('e');
  if (c >= 0x00EC && c <= 0x00EF) return ascii('i');
  if (c >= 0x00F2 && c <= 0x00F6) return ascii('o');
  if (c >= 0x00F9 && c <= 0x00FC) return ascii('u');
  // Combining marks vanish, so "e" followed by U+0301 prints as a plain "e".
  if (c >= 0x0300 && c <= 0x036F) return {};
  // Control characters other than tab also end here, so a line feed becomes "?".
  return ascii('?');
}

std::string transliterate_text(std::string_view text) {
  std::string out;
  // No replacement is longer than its UTF-8 form: U+2026 takes three bytes and gives three dots.
  out.reserve(text.size());
  // A malformed byte is U+FFFD on its own, which prints as "?".
  for (std::size_t i = 0; i < text.size();) {
    const auto scalar = base::decode_scalar(text, i, base::Utf8Policy::strict_per_byte);
    out += transliterate_char(scalar.value);
    // The loop ends only because each decoded length is at least one.
    i += scalar.length;
  }
  return out;
}

}  // namespace quillon::escpos
