/*
 * Checks the path from a configured endpoint to a chosen download. The endpoint's placeholders are
 * filled in to give the manifest address, the JSON found there is read and validated, and a
 * download is picked by platform keys. The tests call these steps directly on JSON built in
 * memory, so no server is involved. Small builder functions supply a valid manifest that each case
 * then changes.
 */
#include <gtest/gtest.h>

#include "update/check.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

namespace quillon::update {
namespace {

using nlohmann::json;

// A fixed target, so the expected addresses and keys are the same on whatever system runs the
// tests.
constexpr PlatformTarget windows_target{"windows", "x86_64", InstallerKind::nsis};

TEST(ManifestAddress, FillsTheEightPlaceholders) {
  const SemVer current = *parse_semver("0.1.0");
  // Placeholders are replaced in the path, the query and the fragment alike, and also when their
  // braces are written as %7B and %7D.
  struct Case {
    const char* endpoint;
    const char* filled;
  } cases[] = {
      {"https://dl.example.test/desktop/{{target}}/latest.json",
       "https://dl.example.test/desktop/windows/latest.json"},
      {"https://dl.example.test/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}",
       "https://dl.example.test/windows/x86_64/0.1.0/nsis"},
      {"https://dl.example.test/u?t={{target}}&v={{current_version}}#{{arch}}",
       "https://dl.example.test/u?t=windows&v=0.1.0#x86_64"},
      {"https://dl.example.test/%7B%7Btarget%7D%7D.json", "https://dl.example.test/windows.json"},
  };
  for (const auto& c : cases) {
    auto filled = fill_manifest_address(c.endpoint, current, windows_target);
    ASSERT_TRUE(filled) << c.endpoint;
    EXPECT_EQ(*filled, c.filled);
  }
  // A missing installer kind is written as "unknown", so the address keeps its shape and the call
  // still succeeds.
  auto no_kind = fill_manifest_address("https://h.test/{{bundle_type}}", current,
                                       PlatformTarget{"windows", "x86_64", std::nullopt});
  EXPECT_EQ(no_kind.value(), "https://h.test/unknown");
  // Having a placeholder to fill is not enough: text that is no URL gives no address.
  EXPECT_FALSE(fill_manifest_address("not a url {{target}}", current, windows_target));
}

TEST(ManifestAddress, EncodesTheVersionForTheUrl) {
  // A plus sign is commonly read as a space in a query, so the one before build metadata has to be
  // escaped.
  EXPECT_EQ(encode_version_for_url("1.0.0+build.5"), "1.0.0%2Bbuild.5");
  EXPECT_EQ(encode_version_for_url("1.0.0-rc.1"), "1.0.0-rc.1");
  // Escaping works byte by byte, so the two UTF-8 bytes C3 A9 of one character become two escapes.
  EXPECT_EQ(encode_version_for_url(std::string("a\x01\x7f\xc3\xa9", 5)), "a%01%7F%C3%A9");
}

TEST(Rfc3339, AcceptsDateTimeWithOffsetOnly) {
  // Lower-case t and z, fractions of a second and a leap second of 60 are accepted. 29 February
  // passes here because 2024 is a leap year, and fails below for 2025.
  for (const char* good : {"2026-12-16T05:30:00Z", "2026-12-16t05:30:00z",
                           "2026-12-16T05:30:00.123+01:00", "2024-02-29T23:59:60-05:30"}) {
    EXPECT_TRUE(is_rfc3339(good)) << good;
  }
  // The offset is required and needs its colon, a dot must be followed by digits, and hour 24 and
  // a space in place of the T are refused.
  for (const char* bad : {"2026-12-16", "2026-12-16T05:30:00", "2026-13-01T00:00:00Z",
                          "2025-02-29T00:00:00Z", "2026-12-16T24:00:00Z", "2026-12-16 05:30:00Z",
                          "2026-12-16T05:30:00.Z", "2026-12-16T05:30:00+0100", "yesterday"}) {
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
  }
}

json top_level(json extra = json::object()) {
  json m = {{"version", "0.2.0"}, {"url", "https://dl.test/a.zip"}, {"signature", "sig"}};
  // The update replaces members of the same name and adds new ones, but can't take one away. Cases
  // that lack a member are therefore written out in full.
  m.update(extra);
  return m;
}

TEST(Manifest, ReadsItsMembersByTheirRules) {
  // Exactly one of version and name must be present. Null counts as absent for notes, pub_date and
  // platforms, while a value of the wrong type makes the whole manifest invalid. A url needs its
  // signature, both at the top level and under a platform.
  struct Case {
    const char* what;
    json manifest;
    bool valid;
  } cases[] = {
      {"plain", top_level(), true},
      {"name instead of version",
       json{{"name", "0.2.0"}, {"url", "https://dl.test/a"}, {"signature", "s"}}, true},
      {"version and name", top_level({{"name", "0.2.0"}}), false},
      {"no version", json{{"url", "https://dl.test/a"}, {"signature", "s"}}, false},
      {"version not a string", top_level({{"version", 2}}), false},
      {"version not semver", top_level({{"version", "0.2"}}), false},
      {"leading v's", top_level({{"version", "vv0.2.0"}}), true},
      {"upper-case V", top_level({{"version", "V0.2.0"}}), false},
      {"notes null", top_level({{"notes", nullptr}}), true},
      {"notes a number", top_level({{"notes", 1}}), false},
      {"pub_date null", top_level({{"pub_date", nullptr}}), true},
      {"pub_date full", top_level({{"pub_date", "2026-12-01T10:00:00Z"}}), true},
      {"pub_date only a date", top_level({{"pub_date", "2026-12-01"}}), false},
      {"url without signature", json{{"version", "0.2.0"}, {"url", "https://dl.test/a"}}, false},
      {"relative url", top_level({{"url", "/a.zip"}}), false},
      {"platforms null falls back", top_level({{"platforms", nullptr}}), true},
      {"platforms without top-level",
       json{
           {"version", "0.2.0"},
           {"platforms", {{"windows-x86_64", {{"url", "https://dl.test/w"}, {"signature", "s"}}}}}},
       true},
      {"platform without signature",
       json{{"version", "0.2.0"},
            {"platforms", {{"windows-x86_64", {{"url", "https://x.test/"}}}}}},
       false},
      {"platforms not an object", top_level({{"platforms", json::array()}}), false},
      {"not an object", json::array({1, 2}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_manifest(c.manifest).has_value(), c.valid) << c.what;
  }
  auto read = read_manifest(top_level({{"version", "v0.3.0-rc.1"}, {"notes", "Fixes"}}));
  ASSERT_TRUE(read);
  // The leading v is gone from the parsed version, while the pre-release part is kept.
  EXPECT_EQ(read->version.text(), "0.3.0-rc.1");
  EXPECT_EQ(read->notes, "Fixes");
}

// The top level keeps a valid download with an address of its own. If choosing fell back to it
// although platforms is present, the cases that expect no download would fail.
json with_platforms(json platforms) {
  return top_level({{"url", "https://dl.test/top"}, {"platforms", std::move(platforms)}});
}

json entry(const char* url) { return {{"url", url}, {"signature", std::string("sig:") + url}}; }

TEST(Manifest, ChoosesTheDownloadByPlatformKeysInOrder) {
  // The key with the installer kind wins over the short one, whatever else is listed. A key for
  // another kind or in another letter case does not match, and the top-level download is used only
  // when there are no platforms.
  struct Case {
    const char* what;
    json manifest;
    const char* url;  // nullptr: no download for this PC
  } cases[] = {
      {"both keys",
       with_platforms({{"windows-x86_64", entry("https://dl.test/plain")},
                       {"windows-x86_64-nsis", entry("https://dl.test/nsis")}}),
       "https://dl.test/nsis"},
      {"only the short key", with_platforms({{"windows-x86_64", entry("https://dl.test/plain")}}),
       "https://dl.test/plain"},
      {"only msi", with_platforms({{"windows-x86_64-msi", entry("https://dl.test/msi")}}), nullptr},
      {"key case differs", with_platforms({{"Windows-x86_64", entry("https://dl.test/up")}}),
       nullptr},
      {"top level", top_level(), "https://dl.test/a.zip"},
  };
  for (const auto& c : cases) {
    auto manifest = read_manifest(c.manifest);
    ASSERT_TRUE(manifest) << c.what;
    auto chosen = choose_download(*manifest, windows_target);
    if (!c.url) {
      EXPECT_FALSE(chosen) << c.what;
      continue;
    }
    ASSERT_TRUE(chosen) << c.what;
    EXPECT_EQ(chosen->url, c.url) << c.what;
  }
  // The order of the keys is the order of preference, with the more specific one first. Without an
  // installer kind only the short key is left.
  EXPECT_EQ(platform_keys(windows_target),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys({"windows", "x86_64", std::nullopt}),
            (std::vector<std::string>{"windows-x86_64"}));
}

}  // namespace
}  // namespace quillon::update
