// The default window icon: an embedded PNG decoded into RGBA pixels. On Windows
// it is the executable's icon resource; here the PNG stands in for it.
#include "context/window_icon.hpp"

#include <png.h>

#include <cstring>

namespace quillon::context {
namespace {

constexpr char icon_png[] =
#include "window_icon_png.inc"
    ;

}  // namespace

std::optional<WindowIcon> decode_window_icon(std::string_view png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  WindowIcon icon;
  icon.width = image.width;
  icon.height = image.height;
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return icon;
}

std::optional<WindowIcon> load_default_window_icon() {
  return decode_window_icon(std::string_view(icon_png, sizeof icon_png - 1));
}

}  // namespace quillon::context
