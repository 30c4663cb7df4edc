#pragma once
// The installer's minisign signature, checked against the compiled-in public
// key and the release it must name.

#include <cstdint>
#include <span>
#include <string_view>

#include "update/result.hpp"

namespace quillon::update {

Result<void> verify_update_signature(std::span<const std::uint8_t> bytes,
                                     std::string_view signature_text, std::string_view pubkey_text,
                                     std::string_view release_version);

}  // namespace quillon::update
