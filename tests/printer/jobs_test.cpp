/*
 * Pins drawer_kick byte for byte, so a change to its length, order or values fails here.
 */
#include "printer/jobs.hpp"

#include <gtest/gtest.h>

namespace quillon::printer {
namespace {

TEST(DrawerKick, IsTheSevenBytePulse) {
  EXPECT_EQ(std::vector<std::uint8_t>(drawer_kick.begin(), drawer_kick.end()),
            (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x70, 0x00, 0x19, 0xFA}));
}

}  // namespace
}  // namespace quillon::printer
