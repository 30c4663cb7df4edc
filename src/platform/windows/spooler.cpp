// The Windows print spooler: a RAW document of one page per job, and the
// local and connected printers' names.
#include "platform/spooler.hpp"

// windows.h comes first.
// clang-format off
#include <windows.h>
#include <winspool.h>
// clang-format on

#include "platform/windows/utf16.hpp"

namespace quillon::platform {

namespace {

class WinspoolPrinter final : public SpoolerPrinter {
 public:
  explicit WinspoolPrinter(HANDLE handle) : handle_(handle) {}
  ~WinspoolPrinter() override { close(); }

  bool start_document(std::string_view title) override {
    auto name = windows::to_utf16(title);
    if (!handle_ || !name) return false;
    wchar_t raw[] = L"RAW";
    DOC_INFO_1W document{name->data(), nullptr, raw};
    return StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&document)) != 0;
  }

  bool start_page() override { return handle_ && StartPagePrinter(handle_); }

  std::optional<std::uint32_t> write(std::span<const std::uint8_t> bytes) override {
    if (!handle_ || bytes.size() > MAXDWORD) return std::nullopt;
    DWORD written = 0;
    if (!WritePrinter(handle_, const_cast<std::uint8_t*>(bytes.data()),
                      static_cast<DWORD>(bytes.size()), &written))
      return std::nullopt;
    return written;
  }

  bool end_page() override { return handle_ && EndPagePrinter(handle_); }
  bool end_document() override { return handle_ && EndDocPrinter(handle_); }

  bool close() override {
    if (!handle_) return false;
    const bool closed = ClosePrinter(handle_);
    handle_ = nullptr;
    return closed;
  }

 private:
  HANDLE handle_;
};

class Winspool final : public Spooler {
 public:
  std::unique_ptr<SpoolerPrinter> open(std::string_view printer_name) override {
    auto name = windows::to_utf16(printer_name);
    if (!name) return nullptr;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name->data(), &handle, nullptr) || !handle) return nullptr;
    return std::make_unique<WinspoolPrinter>(handle);
  }

  std::optional<std::vector<std::string>> printer_names() override {
    constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD returned = 0;
    // The sizing call's own result says nothing: only the size counts.
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
    std::vector<std::string> names;
    if (needed == 0) return names;
    // Zero-filled and 8-byte aligned, as the records hold pointers.
    std::vector<std::uint64_t> buffer((needed + 7) / 8);
    const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    returned = 0;
    if (!EnumPrintersW(flags, nullptr, 4, reinterpret_cast<LPBYTE>(buffer.data()), size, &needed,
                       &returned))
      return std::nullopt;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
      if (!printers[i].pPrinterName) continue;
      // A name that is not valid UTF-16 cannot be handed to the pages.
      if (auto name = windows::to_utf8(printers[i].pPrinterName)) names.push_back(std::move(*name));
    }
    return names;
  }
};

}  // namespace

Spooler& system_spooler() {
  static Winspool spooler;
  return spooler;
}

}  // namespace quillon::platform
