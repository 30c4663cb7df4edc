// Any text as an address: parsing ends in a value or a refusal, and a parsed
// address reads back from its own serialization unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/url.hpp"
#include "require.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillon::base::Url;
  auto url = Url::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!url) return 0;
  const std::string href = url->href();
  auto again = Url::parse(href);
  QLN_REQUIRE(again.has_value());
  QLN_REQUIRE(again->href() == href);
  QLN_REQUIRE(again->origin().serialize() == url->origin().serialize());
  return 0;
}
