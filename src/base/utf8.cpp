/*
 * Decodes UTF-8 one sequence at a time, and builds a check and a repair on that decoder. Both
 * loops advance by the length decode_scalar reports, which is at least one byte even on failure,
 * so they end on whatever input they get.
 */
#include "base/utf8.hpp"

namespace quillon::base {

Scalar decode_scalar(std::string_view text, std::size_t at, Utf8Policy policy) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  const bool strict = policy != Utf8Policy::shape_only;
  // The strict ranges of the first continuation byte keep out overlong forms,
  // surrogates and code points beyond U+10FFFF.
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= (strict ? 0xC2 : 0xC0) && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (strict && lead == 0xE0) low = 0xA0;
    if (strict && lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= (strict ? 0xF4 : 0xF7)) {
    need = 3;
    if (strict && lead == 0xF0) low = 0x90;
    if (strict && lead == 0xF4) high = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // continuation bytes.
  char32_t value = lead & (0x3F >> need);
  std::size_t k = 1;
  for (; k <= need && at + k < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    if (b < low || b > high) break;
    value = (value << 6) | (b & 0x3F);
    // Only the first continuation byte has a narrowed range.
    low = 0x80, high = 0xBF;
  }
  if (k > need) return {value, need + 1, true};
  // Here k counts the lead and the continuation bytes accepted: E2 82 41 gives 2 per subpart, so
  // decoding resumes at 41.
  return {0xFFFD, policy == Utf8Policy::strict_per_subpart ? k : 1, false};
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Scalar s = decode_scalar(text, i, Utf8Policy::strict_per_byte);
    if (!s.valid) return false;
    i += s.length;
  }
  return true;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Scalar s = decode_scalar(text, i, Utf8Policy::strict_per_subpart);
    // A replaced byte can grow to three, so the result may outgrow the reserved size.
    out += s.valid ? text.substr(i, s.length) : std::string_view("\xEF\xBF\xBD");
    i += s.length;
  }
  return out;
}

}  // namespace quillon::base
