#include "escpos/escpos.hpp"

namespace quillon::escpos {

namespace {

// One printable ASCII character per index, so single-character answers can be
// views into static storage.
constexpr char printable_ascii[] =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

std::string_view ascii(char c) {
  return std::string_view(printable_ascii + (static_cast<unsigned char>(c) - 0x20), 1);
}

// Decodes one UTF-8 scalar value at text[i]; advances i. Malformed input
// (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short)
// gives U+FFFD for one byte, which prints as "?".
char32_t next_scalar(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, value = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, value = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, value = b0 & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return value;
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
  if (c >= 0x0300 && c <= 0x036F) return {};
  return ascii('?');
}

std::string transliterate_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out += transliterate_char(next_scalar(text, i));
  return out;
}

}  // namespace quillon::escpos
