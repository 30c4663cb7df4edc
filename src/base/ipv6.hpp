#pragma once
// IPv6 text, as the URL Standard reads it inside brackets and as a printer's
// address is typed: one to four hex digits a group, one "::" for a run of zero
// groups, optionally a dotted-decimal tail in the last 32 bits.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon::base {

using Ipv6Pieces = std::array<std::uint16_t, 8>;

// The eight groups of the whole text, or none when it is not an IPv6 address.
std::optional<Ipv6Pieces> read_ipv6(std::string_view text);

}  // namespace quillon::base
