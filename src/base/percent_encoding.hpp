#pragma once
// Percent-encoding as the URL Standard sets it: the encode sets the URL parser
// uses, and the one decoder every reader of an address's parts calls.
#include <string>
#include <string_view>

namespace quillon::base {

// The percent-encode sets, each a superset of the one before it.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

std::string percent_encode(std::string_view input, EncodeSet set);

// "%41" -> "A". A '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view input);

}  // namespace quillon::base
