#pragma once
// JSON from outside the program nests no deeper than the program ever writes:
// copying, comparing and writing a value recurse once per level, so a deep
// enough document would run the stack out.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace quillon::base {

// The deepest nesting of arrays and objects the program accepts.
inline constexpr std::size_t json_depth_limit = 128;

// The document in `text`; none when it is not JSON or nests deeper than the limit.
// Parsing stops keeping values at the first level too deep, so nothing deep is built.
std::optional<nlohmann::json> parse_json_within_depth(std::string_view text);

// True when `text` is one JSON document within the limit; builds no value.
bool json_text_within_depth(std::string_view text);

// True when `value` nests no deeper than the limit; walks without recursion.
bool json_within_depth(const nlohmann::json& value);

}  // namespace quillon::base
