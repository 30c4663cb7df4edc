#include "base/url.hpp"

#include <gtest/gtest.h>

namespace quillon::base {
namespace {

struct HrefCase {
  const char* input;
  const char* href;
};

TEST(Url, SerializesAsBrowsersDo) {
  const HrefCase cases[] = {
      {"https://app.quillon.ng", "https://app.quillon.ng/"},
      {"https://app.quillon.ng:443", "https://app.quillon.ng/"},
      {"https://app.quillon.ng:8443/x", "https://app.quillon.ng:8443/x"},
      {"HTTP://EXAMPLE.com/A", "http://example.com/A"},
      {"http://example.com:80/", "http://example.com/"},
      {"http://localhost:3000", "http://localhost:3000/"},
      {"http:example.com/a", "http://example.com/a"},
      {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
      {"  http://example.com/  ", "http://example.com/"},
      {"http://ex\tam\nple.com/", "http://example.com/"},
      {"http://user:pass@example.com/", "http://user:pass@example.com/"},
      {"http://a:b@c:29/d", "http://a:b@c:29/d"},
      {"non-special://test:@test/x", "non-special://test@test/x"},
      {"http://a/b/../c/./d", "http://a/c/d"},
      {"http://a/b/%2e%2E/c", "http://a/c"},
      {"http://a/b/..", "http://a/"},
      {"http://a/b/", "http://a/b/"},
      {"http://a/ b", "http://a/%20b"},
      {"http://a/?q=1 2#f g", "http://a/?q=1%202#f%20g"},
      {"http://a/?'", "http://a/?%27"},
      {"foo://a/?'", "foo://a/?'"},
      {"http://a/\xc3\xa9", "http://a/%C3%A9"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/", "http://127.0.0.1/"},
      {"http://[::1]:3000/", "http://[::1]:3000/"},
      {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
      {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/"},
      {"http://[::127.0.0.1]/", "http://[::7f00:1]/"},
      {"http://%41.com/", "http://a.com/"},
      {"http://m\xc3\xbcnchen.de/", "http://xn--mnchen-3ya.de/"},
      {"sc://\xc3\xb1.test/", "sc://%C3%B1.test/"},
      {"mailto:someone@example.com?subject=Hi", "mailto:someone@example.com?subject=Hi"},
      {"tel:+234 800", "tel:+234 800"},
      {"about:blank", "about:blank"},
      {"ABOUT:BLANK", "about:BLANK"},
      {"about:blank#x", "about:blank#x"},
      {"data:text/html,hi", "data:text/html,hi"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"blob:http://localhost:3000/uuid", "blob:http://localhost:3000/uuid"},
      {"quillon://localhost/index.html", "quillon://localhost/index.html"},
      {"quillon://localhost", "quillon://localhost"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"file://localhost/etc", "file:///etc"},
      {"ftp://x:21/", "ftp://x/"},
      {"ws://x:80/", "ws://x/"},
      {"wss://x:443/a", "wss://x/a"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_TRUE(url.has_value()) << c.input << ": " << url.error();
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(Url, RefusesWhatBrowsersRefuse) {
  const char* cases[] = {
      "",
      "example.com",
      "1http://x",
      "http://",
      "http://a:99999/",
      "http://a:b/",
      "http://[::1/",
      "http://[::1::2]/",
      "http://a b/",
      "http://1.2.3.4.5/",
      "http://256.0.0.1/",
      "http://09/",
      "http://user@/",
      "https://exa%23mple.org",
      "sc://a b/",
  };
  for (const char* input : cases) EXPECT_FALSE(Url::parse(input).has_value()) << input;
}

TEST(Url, ExposesItsParts) {
  auto url = Url::parse("https://u:p@App.Quillon.ng:8443/a/b?x=1#frag").value();
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.username(), "u");
  EXPECT_EQ(url.password(), "p");
  EXPECT_EQ(url.host(), "app.quillon.ng");
  EXPECT_EQ(url.port(), 8443);
  EXPECT_EQ(url.path(), "/a/b");
  EXPECT_EQ(url.query(), "x=1");
  EXPECT_EQ(url.fragment(), "frag");
  EXPECT_FALSE(url.has_opaque_path());

  auto mail = Url::parse("mailto:a@b.c").value();
  EXPECT_TRUE(mail.has_opaque_path());
  EXPECT_EQ(mail.path(), "a@b.c");
  EXPECT_FALSE(mail.host().has_value());
}

TEST(Url, DefaultPortsOfTheSpecialSchemes) {
  EXPECT_EQ(Url::default_port("http"), 80);
  EXPECT_EQ(Url::default_port("https"), 443);
  EXPECT_EQ(Url::default_port("ws"), 80);
  EXPECT_EQ(Url::default_port("wss"), 443);
  EXPECT_EQ(Url::default_port("ftp"), 21);
  EXPECT_EQ(Url::default_port("quillon"), std::nullopt);
  EXPECT_EQ(Url::default_port("file"), std::nullopt);
}

struct OriginCase {
  const char* input;
  const char* origin;
};

TEST(Url, Origins) {
  const OriginCase cases[] = {
      {"https://app.quillon.ng:443/x", "https://app.quillon.ng"},
      {"https://app.quillon.ng:8443/x", "https://app.quillon.ng:8443"},
      {"http://localhost:3000/a?b", "http://localhost:3000"},
      {"blob:https://app.quillon.ng/uuid", "https://app.quillon.ng"},
      {"blob:null/uuid", "null"},
      {"blob:ftp://x/y", "null"},
      {"data:text/html,hi", "null"},
      {"about:blank", "null"},
      {"file:///etc/passwd", "null"},
      {"quillon://localhost/index.html", "null"},
      {"mailto:a@b.c", "null"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input).value();
    EXPECT_EQ(url.origin().serialize(), c.origin) << c.input;
  }
}

TEST(Url, OriginEquality) {
  auto origin = [](const char* text) { return Url::parse(text).value().origin(); };
  EXPECT_EQ(origin("https://a.ng/x"), origin("https://a.ng:443/y?z#w"));
  EXPECT_EQ(origin("blob:https://a.ng/uuid"), origin("https://a.ng/"));
  EXPECT_NE(origin("http://a.ng/"), origin("https://a.ng/"));
  EXPECT_NE(origin("https://a.ng:8443/"), origin("https://a.ng/"));
  EXPECT_NE(origin("https://b.a.ng/"), origin("https://a.ng/"));
  // Opaque origins equal nothing, not even each other.
  EXPECT_NE(origin("data:text/html,x"), origin("data:text/html,x"));
}

}  // namespace
}  // namespace quillon::base
