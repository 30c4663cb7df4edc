// The text of printer.json, and the same text as the value a page passes:
// reading ends in settings or a refusal, and settings that read are written
// (compact and pretty) to a text that reads back to the same settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_depth.hpp"
#include "printer/settings.hpp"
#include "require.hpp"

namespace {

using quillon::printer::PrinterSettings;

void require_round_trip(const PrinterSettings& settings) {
  for (auto write : {quillon::printer::write_printer_settings,
                     quillon::printer::write_printer_settings_pretty}) {
    const std::string text = write(settings);
    auto from_file = quillon::printer::parse_printer_settings(text);
    QLN_REQUIRE(from_file.has_value() && *from_file == settings);
    auto from_page = quillon::printer::read_printer_settings_value(nlohmann::json::parse(text));
    QLN_REQUIRE(from_page.has_value() && *from_page == settings);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto settings = quillon::printer::parse_printer_settings(text)) require_round_trip(*settings);
  if (auto value = quillon::base::parse_json_within_depth(text)) {
    if (auto settings = quillon::printer::read_printer_settings_value(*value))
      require_round_trip(*settings);
  }
  return 0;
}
