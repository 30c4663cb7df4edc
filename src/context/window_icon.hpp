#pragma once
// The window's default icon, as RGBA pixels for the backend.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::context {

// 32-bit RGBA pixels, row by row, no padding.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The default icon of the window `main`; absent when it cannot be loaded.
std::optional<WindowIcon> load_default_window_icon();
// A PNG image as RGBA pixels; absent when it does not decode.
std::optional<WindowIcon> decode_window_icon(std::string_view png);

}  // namespace quillon::context
