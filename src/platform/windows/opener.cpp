// The shell's "open" action hands an address to its default handler.
#include "platform/opener.hpp"

// windows.h comes first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>

#include "platform/windows/com_apartment.hpp"
#include "platform/windows/utf16.hpp"

namespace quillon::platform {

namespace {

class ShellOpener final : public UrlOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    auto wide = windows::to_utf16(url);
    if (!wide) return std::unexpected("not UTF-8");
    const windows::ComApartment apartment;
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return {};
    return std::unexpected("ShellExecuteW answered " + std::to_string(result));
  }
};

}  // namespace

std::shared_ptr<UrlOpener> system_url_opener() { return std::make_shared<ShellOpener>(); }

}  // namespace quillon::platform
