// An update service's manifest, and version texts two at a time: reading ends
// in a manifest or a failure, a version reads back from its canonical text,
// and the order of versions is a strict weak one.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_depth.hpp"
#include "require.hpp"
#include "update/check.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

namespace {

using namespace quillon::update;

void require_version_rules(std::string_view a_text, std::string_view b_text) {
  auto a = parse_semver(a_text);
  auto b = parse_semver(b_text);
  for (const auto* v : {&a, &b}) {
    if (!*v) continue;
    auto again = parse_semver((*v)->text());
    QLN_REQUIRE(again.has_value() && *again == **v);
    QLN_REQUIRE(compare_versions(**v, **v) == std::strong_ordering::equal);
  }
  if (a && b) {
    const auto ab = compare_versions(*a, *b);
    const auto ba = compare_versions(*b, *a);
    QLN_REQUIRE((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  }
  (void)strip_leading_v(a_text);
  (void)is_rfc3339(a_text);
  (void)encode_version_for_url(a_text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto json = quillon::base::parse_json_within_depth(text)) {
    if (auto manifest = read_manifest(*json)) {
      auto again = parse_semver(manifest->version.text());
      QLN_REQUIRE(again.has_value() && *again == manifest->version);
      for (const auto& platform :
           {build_platform, PlatformTarget{"windows", "x86_64", InstallerKind::msi},
            PlatformTarget{"darwin", "aarch64", std::nullopt}})
        (void)choose_download(*manifest, platform);
    }
  }
  const auto newline = text.find('\n');
  require_version_rules(text.substr(0, newline),
                        newline == text.npos ? std::string_view() : text.substr(newline + 1));
  return 0;
}
