#pragma once
// The host of an address: a domain (through IDNA), an IPv4 or IPv6 address, or
// the opaque host of a scheme that is not special, serialized.
#include <expected>
#include <string>
#include <string_view>

namespace quillon::base {

std::expected<std::string, std::string> parse_host(std::string_view input, bool is_special);

}  // namespace quillon::base
