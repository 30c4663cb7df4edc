/*
 * Checks how versions are parsed, cleaned of a leading v and ordered. Parsing is strict and does
 * no cleaning itself, so "v1.2.3" has to be stripped first. The order follows SemVer precedence
 * and then uses build metadata to break ties.
 */
#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace quillon::update {
namespace {

TEST(SemVer, ReadsOnlyTheStrictSyntax) {
  // Build metadata may have leading zeros, as in +001, but a numeric pre-release part may not, so
  // 1.2.3-01 is refused below.
  for (const char* good :
       {"0.1.0", "1.2.3", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
        "1.0.0-x-y-z.--", "1.0.0+001", "1.0.0-rc.1+build.1", "1.0.0+21AF26D3----117B344092BD"}) {
    auto v = parse_semver(good);
    ASSERT_TRUE(v) << good;
    EXPECT_EQ(v->text(), good);
  }
  // The last case has 20 digits and is larger than a 64-bit number can hold, so it is refused
  // rather than wrapped.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-",
                          "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b", "v1.2.3", " 1.2.3",
                          "1.2.3 ", "-1.2.3", "1.2.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

TEST(SemVer, StripsEveryLeadingV) {
  EXPECT_EQ(strip_leading_v("vv1.0.0"), "1.0.0");
  EXPECT_EQ(strip_leading_v("V1.0.0"), "V1.0.0");
  EXPECT_EQ(strip_leading_v("1.0.0"), "1.0.0");
}

TEST(SemVer, OrdersByPrecedenceThenBuildMetadata) {
  // Each row: lower, higher.
  const std::pair<const char*, const char*> ascending[] = {
      {"0.1.0", "0.1.1"},
      {"0.1.0", "0.2.0"},
      {"0.9.9", "1.0.0"},
      {"1.9.0", "1.10.0"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"0.1.0", "0.1.0+build"},
      {"0.1.0+1", "0.1.0+2"},
      {"0.1.0+9", "0.1.0+10"},
      {"0.1.0+9", "0.1.0+a"},
      {"0.1.0+a", "0.1.0+a.b"},
      {"0.1.0-rc.1+z", "0.1.0"},
      {"0.1.0", "0.2.0-alpha"},
  };
  // Each pair is compared both ways round. Numeric parts compare as numbers, so beta.2 comes
  // before beta.11 and build 9 before build 10.
  for (auto [low, high] : ascending) {
    auto a = parse_semver(low), b = parse_semver(high);
    ASSERT_TRUE(a && b) << low << " " << high;
    EXPECT_TRUE(compare_versions(*a, *b) < 0) << low << " < " << high;
    EXPECT_TRUE(compare_versions(*b, *a) > 0) << high << " > " << low;
  }
  EXPECT_TRUE(compare_versions(*parse_semver("1.0.0+x"), *parse_semver("1.0.0+x")) == 0);
}

}  // namespace
}  // namespace quillon::update
