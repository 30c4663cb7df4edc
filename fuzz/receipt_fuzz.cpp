// A receipt as a page passes it, and any text the encoder lays out: reading
// ends in a receipt or a refusal, the stream is framed by ESC @ and the cut,
// texts become printable ASCII, and wrapped lines keep to their width.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_depth.hpp"
#include "escpos/escpos.hpp"
#include "require.hpp"

namespace {

bool printable(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon::escpos;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = quillon::base::parse_json_within_depth(text)) {
    if (auto receipt = read_receipt_value(*value)) {
      for (auto paper : {PaperWidth::Mm58, PaperWidth::Mm80}) {
        const auto bytes = encode_receipt(*receipt, paper);
        QLN_REQUIRE(bytes.size() >= 6 && bytes[0] == 0x1B && bytes[1] == 0x40);
        QLN_REQUIRE(bytes[bytes.size() - 4] == 0x1D && bytes[bytes.size() - 3] == 'V');
      }
    }
  }
  const std::string ascii = transliterate_text(text);
  QLN_REQUIRE(printable(ascii));
  const std::size_t width = size == 0 ? 1 : 1 + data[0] % 64;
  const auto lines = wrap_text(ascii, width);
  QLN_REQUIRE(!lines.empty());
  for (const auto& line : lines) QLN_REQUIRE(line.size() <= width && printable(line));
  return 0;
}
