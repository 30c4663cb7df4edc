#pragma once
// The download of a release the check found.

#include <cstdint>
#include <vector>

#include "update/check.hpp"
#include "update/result.hpp"

namespace quillon::update {

// Blocks on the network; the bytes are verified before they are returned.
Result<std::vector<std::uint8_t>> fetch_update(const AvailableUpdate& update);

}  // namespace quillon::update
