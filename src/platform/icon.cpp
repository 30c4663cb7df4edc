/*
 * Packs RGBA bytes into the _NET_WM_ICON property and sets it on an X11 window; an empty packed
 * result, from a zero size or a wrong byte count, leaves the window unchanged.
 */
#include "platform/icon.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillon::platform {

std::vector<unsigned long> x11_icon_property(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba) {
  // Widened before multiplying, so with a 64-bit size_t 65536 by 65536 does not wrap to 0.
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (pixels == 0 || rgba.size() != pixels * 4) return {};
  std::vector<unsigned long> property;
  property.reserve(pixels + 2);
  property.push_back(width);
  property.push_back(height);
  for (std::size_t i = 0; i < pixels; ++i) {
    const auto* p = &rgba[i * 4];
    // Alpha moves to the top: the bytes 11 22 33 FF become 0xFF112233.
    property.push_back((static_cast<unsigned long>(p[3]) << 24) |
                       (static_cast<unsigned long>(p[0]) << 16) |
                       (static_cast<unsigned long>(p[1]) << 8) | p[2]);
  }
  return property;
}

void set_x11_window_icon(void* display, unsigned long window, std::uint32_t width,
                         std::uint32_t height, std::span<const std::uint8_t> rgba) {
  auto property = x11_icon_property(width, height, rgba);
  if (property.empty() || !display) return;
  auto* x = static_cast<Display*>(display);
  // Xlib takes format-32 data as an array of longs.
  XChangeProperty(x, window, XInternAtom(x, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(property.data()),
                  static_cast<int>(property.size()));
  // Xlib only queues the change, so the flush sends it without waiting for later X calls.
  XFlush(x);
}

}  // namespace quillon::platform
