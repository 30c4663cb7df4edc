#pragma once
#include <string_view>

namespace quillon::base {
// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or code
// points beyond U+10FFFF).
bool is_utf8(std::string_view text);
}  // namespace quillon::base
