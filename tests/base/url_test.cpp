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

struct HostCase {
  const char* input;
  const char* href;  // null where the address must not parse
};

// Host parsing: percent-decoding, then UTS #46 (non-transitional) domain to
// ASCII, the forbidden domain code points, and the IPv4 forms.
TEST(Url, HostsAsTheHostParserReadsThem) {
  const HostCase cases[] = {
      // Punycode labels must decode.
      {"http://a.b.c.xn--pokxncvks", nullptr},
      {"http://xn--a.com/", nullptr},
      {"http://xn--n3h.net/", "http://xn--n3h.net/"},
      {"http://XN--N3H.net/", "http://xn--n3h.net/"},
      {"http://xn--zca.de/", "http://xn--zca.de/"},
      // Mapped code points: case folding, full-width forms, other full stops.
      {"https://%e2%98%83", "https://xn--n3h/"},
      {"http://\xe2\x98\x83.net/", "http://xn--n3h.net/"},
      {"http://Fa\xc3\x9f.ExAmPlE/", "http://xn--fa-hia.example/"},
      {"http://\xc3\x89.com/", "http://xn--9ca.com/"},
      {"http://\xef\xbc\xa7\xef\xbc\xaf.com/", "http://go.com/"},
      {"http://www.foo\xe3\x80\x82"
       "bar.com/",
       "http://www.foo.bar.com/"},
      {"http://a\xc2\xad"
       "b.com/",
       "http://ab.com/"},  // soft hyphen: ignored
      // Disallowed code points and failed checks.
      {"http://\xef\xbf\xbd.com/", nullptr},  // U+FFFD
      {"http://%ff.com/", nullptr},           // not UTF-8
      {"http://a\xe2\x80\x8d"
       "b.com/",
       nullptr},  // joiner out of context
      {"http://\xd7\x90"
       "a.com/",
       nullptr},                                                      // right-to-left with Latin
      {"http://\xef\xbc\x85\xef\xbc\x94\xef\xbc\x91.com/", nullptr},  // maps to "%41"
      // Percent-encoded hosts are decoded before anything else.
      {"http://%41%42c.com/", "http://abc.com/"},
      {"http://a%2eb.com/", "http://a.b.com/"},
      {"http://%zz.com/", nullptr},
      {"http://a%00b.com/", nullptr},
      {"http://\xc3\xa9%00.com/", nullptr},
      {"https://app.quillon.ng%00\xc3\xa9.evil.example/", nullptr},
      {"http://a%20b/", nullptr},
      // IPv4: decimal, octal and hex parts, fewer than four parts, a final dot.
      {"http://%30%78%63%30%2e%30%32%35%30.01/", "http://192.168.0.1/"},
      {"http://\xef\xbc\x90\xef\xbc\xb8\xef\xbd\x83\xef\xbc\x90\xef\xbc\x8e\xef\xbc\x90"
       "\xef\xbc\x92\xef\xbc\x95\xef\xbc\x90\xef\xbc\x8e\xef\xbc\x90\xef\xbc\x91/",
       "http://192.168.0.1/"},
      {"http://192.168.257/", "http://192.168.1.1/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://4294967296/", nullptr},
      {"http://0x100000000/", nullptr},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://0x.0x.0/", "http://0.0.0.0/"},
      {"http://192.168.0.257/", nullptr},
      {"http://1.2.3.09/", nullptr},
      {"http://foo.09/", nullptr},
      {"http://foo.0x4/", nullptr},
      {"http://foo.1a/", "http://foo.1a/"},
      // Hosts of other schemes are opaque: percent-encoded, never mapped.
      {"sc://\xe2\x98\x83/", "sc://%E2%98%83/"},
      {"sc://xn--pokxncvks/", "sc://xn--pokxncvks/"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input);
    if (c.href) {
      ASSERT_TRUE(url.has_value()) << c.input << ": " << url.error();
      EXPECT_EQ(url->href(), c.href) << c.input;
    } else {
      EXPECT_FALSE(url.has_value()) << c.input << " parsed as " << url->href();
    }
  }
}

// UTS #46 as the URL Standard sets it: hyphens anywhere and labels and names
// of any length, while the bidi and joiner rules still hold.
TEST(Url, HostsWithoutTheHyphenAndLengthRules) {
  const std::string label64 = "x01234567890123456789012345678901234567890123456789012345678901x";
  const std::string name254 =
      "01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567"
      "890123456789.01234567890123456789012345678901234567890123456789.0123456789012345678901234"
      "5678901234567890123456789.0123456789012345678901234567890123456789012345678";
  const struct {
    std::string host;
    std::optional<std::string> ascii;  // none: refused
  } cases[] = {
      // Hyphens at the start, the end, and third and fourth.
      {"-x.\xc3\x9f", "-x.xn--zca"},
      {"x-.\xc3\x9f", "x-.xn--zca"},
      {"a\xe2\x80\xa0--", "xn--a---kp0a"},
      {"-\xe2\x80\xa0", "xn----xhn"},
      {"\xc3\x9f--", "xn-----fia"},
      {"--\xc3\x9f", "xn-----hia"},
      {"ab--c.xn--zca", "ab--c.xn--zca"},
      {"x\xef\xbc\x8d.\xc3\x9f", "x-.xn--zca"},    // full-width hyphen-minus
      {"x\xef\xb9\xa3-.\xc3\x9f", "x--.xn--zca"},  // small hyphen-minus
      {"\xef\xbd\x98\xef\xbd\x8e\xef\xbc\x8d\xef\xbc\x8dzca", "xn--zca"},  // maps to punycode
      {"a\xca\xba-b.\xc3\x9f", "xn--a-b-g4b.xn--zca"},  // holds the hyphens' stand-in itself
      // Empty labels, long labels, long names.
      {"x..\xc3\x9f", "x..xn--zca"},
      {label64 + ".xn--zca", label64 + ".xn--zca"},
      {label64 + ".\xc3\x9f", label64 + ".xn--zca"},
      {name254 + ".\xc3\x9f", name254 + ".xn--zca"},
      // Punycode labels: valid, undecodable, not ASCII, empty or decoding to ASCII.
      {"xn--zca.\xc3\x9f", "xn--zca.xn--zca"},
      {"XN--ZCA.xn--zca", "xn--zca.xn--zca"},
      {"XN--A.\xc3\x9f", std::nullopt},
      {"xn--a.\xc3\x9f", std::nullopt},
      {"xn--te\xc5\xa1la", std::nullopt},
      {"xn--.\xc3\x9f", std::nullopt},
      {"xn--abc-.\xc3\x9f", std::nullopt},
      {"xn--ls8h=", std::nullopt},
      // Right to left: hyphens inside, but neither first nor last.
      {"\xd7\x90--\xd7\x91", "xn-----uldg"},
      {"\xd7\x90-", std::nullopt},
      {"-\xd7\x90", std::nullopt},
      // Joiners only where their context allows them.
      {"\xe2\x80\x8d"
       "a-",
       std::nullopt},
      {"\xe0\xae\xb9\xe0\xaf\x8d\xe2\x80\x8d-", "xn----gye4ds56i"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse("http://" + c.host + "/");
    if (c.ascii) {
      EXPECT_TRUE(url.has_value()) << c.host << ": " << url.error();
      if (url) {
        EXPECT_EQ(url->host(), *c.ascii) << c.host;
      }
    } else {
      EXPECT_FALSE(url.has_value()) << c.host << " parsed as " << url->href();
    }
  }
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
