/*
 * Compares bytes against fixed ASCII ranges, so bytes above 0x7F belong to no class and pass
 * through lower unchanged.
 */
#pragma once
// The ASCII tests the URL files share, locale-free.
#include <cstddef>
#include <string_view>
#include <vector>

namespace quillon::base::url_text {

inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The caller has to check is_hex first; other characters give meaningless numbers.
inline int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return lower(c) - 'a' + 10;
}

// "a.b." -> {"a", "b", ""}
inline std::vector<std::string_view> split_dots(std::string_view input) {
  // At least one part comes back, even for empty input, so callers may use back() unchecked. The
  // parts point into the input.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = input.find('.', start);
    parts.push_back(input.substr(start, dot == input.npos ? input.npos : dot - start));
    if (dot == input.npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace quillon::base::url_text
