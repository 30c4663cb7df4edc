/*
 * Checks that x11_icon_property packs RGBA bytes into width, height and one ARGB value per pixel,
 * or returns nothing when the size doesn't fit.
 */
#include "platform/icon.hpp"

#include <gtest/gtest.h>

namespace quillon::platform {
namespace {

TEST(WindowIcon, PixelsBecomeArgbAfterTheSize) {
  // The bytes 11 22 33 44 become 0x44112233: alpha moves to the front.
  const std::vector<std::uint8_t> rgba = {0x11, 0x22, 0x33, 0x44, 0xff, 0x00, 0x80, 0xff};
  EXPECT_EQ(x11_icon_property(2, 1, rgba),
            (std::vector<unsigned long>{2, 1, 0x44112233ul, 0xffff0080ul}));
}

TEST(WindowIcon, MismatchedPixelsGiveNothing) {
  // Twelve bytes make three pixels, but 2 by 2 needs sixteen.
  const std::vector<std::uint8_t> rgba(12);
  EXPECT_TRUE(x11_icon_property(2, 2, rgba).empty());
  EXPECT_TRUE(x11_icon_property(0, 0, {}).empty());
}

}  // namespace
}  // namespace quillon::platform
