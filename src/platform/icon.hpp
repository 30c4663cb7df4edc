#pragma once
// The window's own icon. On Windows it comes from the executable's icon
// resource; here the same pixels are set as the X11 window's icon property.

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::platform {

// The _NET_WM_ICON form of an RGBA image: width, height, then one ARGB pixel
// per element, row by row. Empty when the pixels do not match the size.
std::vector<unsigned long> x11_icon_property(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba);

// Sets the icon of an X11 window (`display` is the Xlib Display*).
void set_x11_window_icon(void* display, unsigned long window, std::uint32_t width,
                         std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace quillon::platform
