// The default window icon from the executable's icon group resource, read at
// the system icon size into RGBA pixels.
#include "context/window_icon.hpp"

#include <windows.h>

#include <string>

namespace quillon::context {

namespace {

struct IconParts {
  HICON icon = nullptr;
  ICONINFO info{};
  ~IconParts() {
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (icon) DestroyIcon(icon);
  }
};

// The bitmap's pixels as top-down 32-bit BGRA of the given size.
bool read_bitmap(HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& out) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  out.assign(static_cast<std::size_t>(width) * height * 4, 0);
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  const int rows =
      GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), out.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return rows == height;
}

constexpr int app_icon_resource = 32512;

// The window goes on without an icon; the reason goes to the debugger's log.
std::optional<WindowIcon> no_icon(const char* cause) {
  std::string line = "failed to load the default window icon from the application icon resource: ";
  line += cause;
  line += '\n';
  OutputDebugStringA(line.c_str());
  return std::nullopt;
}

}  // namespace

std::optional<WindowIcon> load_default_window_icon() {
  int width = GetSystemMetrics(SM_CXICON);
  int height = GetSystemMetrics(SM_CYICON);
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;

  IconParts parts;
  parts.icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(app_icon_resource),
                                    IMAGE_ICON, width, height, 0));
  // The program shows no icon of its own when the resource is missing.
  if (!parts.icon) return no_icon("the icon resource could not be loaded");
  if (!GetIconInfo(parts.icon, &parts.info)) return no_icon("the icon's bitmaps could not be read");
  if (!parts.info.hbmColor) return no_icon("monochrome icons are not supported");

  std::vector<std::uint8_t> colour;
  if (!read_bitmap(parts.info.hbmColor, width, height, colour))
    return no_icon("the icon's colours could not be read");
  bool has_alpha = false;
  for (std::size_t i = 3; i < colour.size() && !has_alpha; i += 4) has_alpha = colour[i] != 0;
  // Without an alpha channel the mask tells which pixels show (black = shown).
  std::vector<std::uint8_t> mask;
  if (!has_alpha && !read_bitmap(parts.info.hbmMask, width, height, mask))
    return no_icon("the icon's mask could not be read");

  WindowIcon pixels;
  pixels.width = static_cast<std::uint32_t>(width);
  pixels.height = static_cast<std::uint32_t>(height);
  pixels.rgba.resize(colour.size());
  for (std::size_t i = 0; i < colour.size(); i += 4) {
    pixels.rgba[i] = colour[i + 2];
    pixels.rgba[i + 1] = colour[i + 1];
    pixels.rgba[i + 2] = colour[i];
    pixels.rgba[i + 3] = has_alpha ? colour[i + 3] : (mask[i] == 0 ? 0xff : 0);
  }
  return pixels;
}

}  // namespace quillon::context
