#pragma once
// Domain to ASCII as the URL Standard sets it (UTS #46 mapping and checks,
// punycode for the labels that are not ASCII).
#include <expected>
#include <string>

namespace quillon::base {

// The ASCII form of a percent-decoded domain, or why it is not one.
std::expected<std::string, std::string> domain_to_ascii(const std::string& domain);

}  // namespace quillon::base
