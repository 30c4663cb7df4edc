#include "app/offline_banner_script.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillon::app {
namespace {

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

TEST(OfflineBannerScript, TemplateHoldsThePlaceholdersOnce) {
  EXPECT_EQ(count(offline_banner_template, "__HOSTED__"), 1u);
  EXPECT_EQ(count(offline_banner_template, "__LOCAL__"), 1u);
}

TEST(OfflineBannerScript, ActsOnTheBackendsLocalOriginOnly) {
  const std::string script = offline_banner_script("https://app.quillon.ng/");
  EXPECT_EQ(count(script, "__LOCAL__"), 0u);
  EXPECT_EQ(count(script, R"(here.protocol + "//" + here.host !== "quillon://localhost")"), 1u);
  EXPECT_EQ(count(script, "quillon.localhost"), 0u);
  EXPECT_EQ(count(offline_banner_script("https://a/", "http://quillon.localhost:8080"),
                  R"(!== "http://quillon.localhost:8080")"),
            1u);
}

TEST(OfflineBannerScript, FillsTheAddressAsAJsonStringLiteral) {
  struct Case {
    std::string_view address;
    std::string_view literal;
  };
  const Case cases[] = {
      {"https://app.quillon.ng/", R"("https://app.quillon.ng/")"},
      {"http://localhost:3000/", R"("http://localhost:3000/")"},
      {"https://app.quillon.ng/till/", R"("https://app.quillon.ng/till/")"},
      // Characters a URL serialization never carries still cannot end the literal.
      {R"(https://x/"+alert(1)+")", R"("https://x/\"+alert(1)+\"")"},
      {"https://x/\\\n", R"("https://x/\\\n")"},
      {"https://x/\x01", R"("https://x/\u0001")"},
  };
  for (const auto& c : cases) {
    const std::string script = offline_banner_script(c.address);
    SCOPED_TRACE(std::string(c.address));
    EXPECT_EQ(count(script, "__HOSTED__"), 0u);
    EXPECT_EQ(count(script, "var hosted = " + std::string(c.literal) + ";"), 1u);
    // Only the placeholders change.
    std::string expected(offline_banner_template);
    expected.replace(expected.find("__LOCAL__"), 9, R"("quillon://localhost")");
    expected.replace(expected.find("__HOSTED__"), 10, c.literal);
    EXPECT_EQ(script, expected);
  }
}

TEST(OfflineBannerScript, CarriesTheBarTexts) {
  const std::string script = offline_banner_script("https://app.quillon.ng/");
  EXPECT_NE(script.find(
                "The connection is back. Finish the sale on screen, then open the full app to sync "
                "this till\u2019s offline sales."),
            std::string::npos);
  EXPECT_NE(script.find("\"Open Full App\""), std::string::npos);
}

}  // namespace
}  // namespace quillon::app
