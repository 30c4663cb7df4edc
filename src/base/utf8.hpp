#pragma once
// The one UTF-8 decoder. Callers differ only in what a bad sequence is and how
// much of it one U+FFFD stands for; each names its policy.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillon::base {

enum class Utf8Policy {
  // Well-formed sequences only (no overlong form, surrogate or code point beyond
  // U+10FFFF); a bad one is U+FFFD for one byte.
  strict_per_byte,
  // Well-formed sequences only; a bad one is U+FFFD for its maximal invalid
  // subpart, as browsers decode.
  strict_per_subpart,
  // Lead and continuation bytes in their places, whatever value they carry; a
  // bad one is U+FFFD for one byte.
  shape_only,
};

struct Scalar {
  char32_t value = 0;      // U+FFFD when the bytes are not a sequence
  std::size_t length = 1;  // bytes taken, at least one
  bool valid = false;
};

// The scalar value starting at text[at], which must be inside the text.
Scalar decode_scalar(std::string_view text, std::size_t at, Utf8Policy policy);

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or code
// points beyond U+10FFFF).
bool is_utf8(std::string_view text);

// The text with each maximal invalid subpart replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace quillon::base
