#pragma once
// Semantic Versioning 2.0.0: the versions the update check compares.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::update {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build metadata identifiers

  std::string text() const;  // canonical text
  bool operator==(const SemVer&) const = default;
};

std::optional<SemVer> parse_semver(std::string_view text);
// Precedence, with build metadata ordered after the pre-release (a version
// without build metadata is the lower).
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b);
// Removes every leading lower-case "v".
std::string_view strip_leading_v(std::string_view text);

}  // namespace quillon::update
