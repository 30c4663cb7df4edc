/*
 * Sends request paths through serve_local_request and checks which file answers, with what type
 * and with what Content-Security-Policy. The Serving fixture builds a small table, damages one
 * body and reads the rest through an AssetProvider; its tests cover path fallback, headers and the
 * order of script hashes. complete_csp is then tested alone, and the last test serves each page of
 * the compiled table through the application context.
 */
#include "context/serving.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "context/configuration.hpp"
#include "table_builder.hpp"

namespace quillon::context {
namespace {

using asset_table::BuiltTable;
using asset_table::SourceFile;

// script-src stands in the middle, so added hashes must go before its semicolon and leave the
// later directives as they are.
constexpr std::string_view policy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' http://localhost:3001";
// A hash in style-src would make browsers ignore its 'unsafe-inline', so that directive must not
// be extended.
constexpr std::string_view protected_dirs[] = {"style-src"};

// Of the four scripts, the first has a src and gives no inline hash. boot() and stream.start() are
// the same on each exported page, while the last one differs by own, so every page has three
// inline hashes, one of them its own.
std::string exported_page(std::string_view own) {
  return "<!DOCTYPE html><html><head><script src=\"/_next/static/chunks/main.js\" async></script>"
         "</head><body><script>boot()</script><script>stream.start()</script><script>page(\"" +
         std::string(own) + "\")</script></body></html>";
}

// The odd entries each serve a path case: /robots has no extension, /blob.bin has an unknown one
// but starts like a PNG, and two directories have names outside ASCII, é and U+FFFD. The launcher
// loads its script by src, so it adds no inline hash.
std::vector<SourceFile> fixture_files() {
  return {
      {"/index.html", "<!doctype html><title>launcher</title><script src=\"/start.js\"></script>"},
      {"/start.js", "start();"},
      {"/start.css", "body{}"},
      {"/pos/index.html", exported_page("pos")},
      {"/pos/pay/index.html", exported_page("pay")},
      {"/sign-in/offline/index.html", exported_page("pin")},
      {"/about.html", "<p>about</p>"},
      {"/broken/index.html", "<p>never served</p>"},
      {"/caf\xC3\xA9/index.html", "<p>cafe</p>"},
      {"/\xEF\xBF\xBD/index.html", "<p>replacement</p>"},
      {"/_next/static/chunks/main.js", "main();"},
      {"/_next/static/chunks/other.js", "other();"},
      {"/icons/icon-192.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"},
      {"/logo.svg", "<svg/>"},
      {"/_next/static/media/manrope.woff2", "wOF2font"},
      {"/robots", "User-agent: *"},
      {"/blob.bin", "\x89PNG\r\n\x1a\nimage without a known extension"},
  };
}

class Serving : public ::testing::Test {
 protected:
  Serving() : built_(fixture_files(), 7) {
    // The path stays in the table but its body no longer decodes, so a request for it has to fall
    // back to the launcher. The body is replaced before the view is taken for the provider.
    built_.replace_body("/broken/index.html", "\x1b\x01\x02 damaged");
    provider_ = AssetProvider(built_.view());
  }
  ServedAsset serve(std::string_view path) const {
    return serve_local_request(provider_, policy, protected_dirs, path);
  }

  // Declared before provider_, so it is built first and destroyed last; the provider reads a view
  // of it.
  BuiltTable built_;
  AssetProvider provider_;
};

TEST_F(Serving, PathsFallBackAsTheTableHasThem) {
  struct Case {
    std::string_view request;
    std::string_view served;
    std::string_view type;
  };
  // Percent escapes are decoded before the lookup, so %2F separates directories just as a
  // backslash or a doubled slash does. Bytes that are not UTF-8 become U+FFFD: /%FF and the
  // cut-off /%E2%82 each give one such character and reach that directory. What matches no file
  // gets the launcher with status 200 and its type text/html, even /sw.js.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/pos", "/pos/index.html", "text/html"},
      {"/pos/", "/pos/index.html", "text/html"},
      {"/pos/index.html", "/pos/index.html", "text/html"},
      {"/pos/pay", "/pos/pay/index.html", "text/html"},
      {"/pos%2Fpay", "/pos/pay/index.html", "text/html"},
      {"/pos%2fpay/", "/pos/pay/index.html", "text/html"},
      {"/pos\\pay", "/pos/pay/index.html", "text/html"},
      {"/pos//pay", "/pos/pay/index.html", "text/html"},
      {"/sign-in/offline", "/sign-in/offline/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/start.js", "/start.js", "text/javascript"},
      {"/start.css", "/start.css", "text/css"},
      {"/logo.svg", "/logo.svg", "image/svg+xml"},
      {"/icons/icon-192.png", "/icons/icon-192.png", "image/png"},
      {"/_next/static/media/manrope.woff2", "/_next/static/media/manrope.woff2", "font/woff2"},
      {"/robots", "/robots", "text/html"},
      {"/blob.bin", "/blob.bin", "image/png"},
      {"/caf%C3%A9", "/caf\xC3\xA9/index.html", "text/html"},
      {"/%FF", "/\xEF\xBF\xBD/index.html", "text/html"},
      {"/%E2%82", "/\xEF\xBF\xBD/index.html", "text/html"},
      {"/%zz", "/index.html", "text/html"},
      {"/pos/sales/123", "/index.html", "text/html"},
      {"/manifest.webmanifest", "/index.html", "text/html"},
      {"/sw.js", "/index.html", "text/html"},
      {"/broken", "/index.html", "text/html"},
      {"/broken/index.html", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    const ServedAsset served = serve(c.request);
    EXPECT_EQ(served.status, 200) << c.request;
    EXPECT_EQ(served.served_path, c.served) << c.request;
    EXPECT_EQ(served.content_type, c.type) << c.request;
    // get returns an optional, so a served path that could not be decoded would fail here instead
    // of matching an empty body.
    EXPECT_EQ(served.body, provider_.get(c.served)) << c.request;
  }
}

TEST_F(Serving, OnlyHtmlPagesCarryTheCompletedPolicy) {
  const ServedAsset script = serve("/start.js");
  EXPECT_FALSE(script.content_security_policy.has_value());
  ASSERT_EQ(script.headers().size(), 1u);
  EXPECT_EQ(script.headers()[0],
            (std::pair<std::string, std::string>{"Content-Type", "text/javascript"}));

  // The shared hashes of the three .js files, joined in table order, as they must appear in the
  // policy of every page.
  const std::string all =
      built_.script_hashes()[0] + " " + built_.script_hashes()[1] + " " + built_.script_hashes()[2];
  // An unknown path is answered with the launcher, so its policy has the shared hashes and no
  // inline ones.
  const ServedAsset launcher = serve("/pos/sales/123");
  ASSERT_TRUE(launcher.content_security_policy.has_value());
  EXPECT_EQ(*launcher.content_security_policy,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' " + all +
                "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' "
                "data:; connect-src 'self' http://localhost:3001");
  EXPECT_EQ(launcher.headers().size(), 2u);

  const ServedAsset pos = serve("/pos");
  ASSERT_TRUE(pos.content_security_policy.has_value());
  const std::string own = asset_table::sha256_source("page(\"pos\")");
  const std::string boot = asset_table::sha256_source("boot()");
  const std::string start = asset_table::sha256_source("stream.start()");
  // After the shared hashes come the page's own in document order: boot(), stream.start(), then
  // page("pos"). Finding style-src right behind them shows that nothing else was added.
  EXPECT_NE(pos.content_security_policy->find("'wasm-unsafe-eval' " + all + " " + boot + " " +
                                              start + " " + own +
                                              "; style-src 'self' "
                                              "'unsafe-inline'; "),
            std::string::npos)
      << *pos.content_security_policy;
}

TEST_F(Serving, PageScriptHashesFollowTheSharedOnes) {
  EXPECT_EQ(built_.script_hashes().size(), 3u);  // start.js, main.js, other.js
  // Three shared hashes plus the page's three inline ones.
  EXPECT_EQ(provider_.script_hashes("/pos/index.html").size(), 3u + 3u);
  EXPECT_EQ(provider_.script_hashes("/index.html").size(), 3u);
  // A path that is not a page gets the shared hashes alone.
  EXPECT_EQ(provider_.script_hashes("/start.js").size(), 3u);
  EXPECT_TRUE(std::is_sorted(built_.script_hashes().begin(), built_.script_hashes().end()));
}

TEST_F(Serving, WithoutTheLauncherAnUnknownPathFails) {
  // Without /index.html the last fallback has nothing to serve, which is the one way to a 404 in
  // these tests; files that exist are still served.
  const BuiltTable bare({{"/start.js", "x"}}, 3);
  const AssetProvider provider(bare.view());
  const ServedAsset served = serve_local_request(provider, policy, protected_dirs, "/nowhere");
  EXPECT_EQ(served.status, 404);
  EXPECT_TRUE(served.headers().empty());
  EXPECT_EQ(serve_local_request(provider, policy, protected_dirs, "/start.js").status, 200);
}

TEST(CompletePolicy, ExtendsScriptSrcUnlessProtected) {
  const std::string_view extra[] = {"'sha256-a'", "'sha256-b'"};
  struct Case {
    std::string_view policy;
    std::vector<std::string_view> protected_dirs;
    std::string_view expected;
  };
  // Hashes go to the end of script-src unless it is protected. The policy is also rewritten: runs
  // of spaces shrink to one, directives are joined by "; " and a trailing semicolon is dropped.
  // Without a script-src none is created, and default-src is not extended in its place.
  const Case cases[] = {
      {"script-src 'self'; style-src 'self' 'unsafe-inline'",
       {"style-src"},
       "script-src 'self' 'sha256-a' 'sha256-b'; style-src 'self' 'unsafe-inline'"},
      {"script-src 'self'; style-src 'self'",
       {"style-src", "script-src"},
       "script-src 'self'; style-src 'self'"},
      {"  default-src   'self' ;script-src 'self';",
       {},
       "default-src 'self'; script-src 'self' "
       "'sha256-a' 'sha256-b'"},
      {"default-src 'self'", {"style-src"}, "default-src 'self'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(complete_csp(c.policy, c.protected_dirs, extra), c.expected) << c.policy;
  }
}

TEST(CompiledServing, EveryPageKeepsStyleSrcAndListsEveryScript) {
  auto context = build_app_context(compiled_asset_table());
  ASSERT_TRUE(context.has_value());
  const std::size_t scripts = context->assets.table().script_hashes.size();
  for (const AssetEntry& entry : context->assets.list()) {
    if (!entry.path.ends_with(".html")) continue;
    const ServedAsset served = context->serve(entry.path);
    ASSERT_EQ(served.status, 200) << entry.path;
    ASSERT_TRUE(served.content_security_policy.has_value()) << entry.path;
    const std::string& csp = *served.content_security_policy;
    // The semicolons on both sides make this match the whole directive, so a hash appended to
    // style-src would fail it.
    EXPECT_NE(csp.find("; style-src 'self' 'unsafe-inline';"), std::string::npos) << csp;
    const std::size_t from = csp.find("script-src ");
    // Cutting at the next semicolon keeps hashes of other directives out of the count. If
    // script-src came last, find would return npos and substr would take the rest of the string.
    const std::string script_src = csp.substr(from, csp.find(';', from) - from);
    std::size_t count = 0;
    // Searching from at + 1 steps past the match just counted.
    for (std::size_t at = script_src.find("'sha256-"); at != std::string::npos;
         at = script_src.find("'sha256-", at + 1)) {
      ++count;
    }
    const PageScripts* page = find_page_scripts(context->assets.table(), entry.path);
    // Shared hashes plus the page's inline ones, with none expected where the table has no entry
    // for the page.
    EXPECT_EQ(count, scripts + (page ? page->hashes.size() : 0)) << entry.path;
  }
  EXPECT_EQ(context->serve("/").served_path, "/index.html");
}

}  // namespace
}  // namespace quillon::context
