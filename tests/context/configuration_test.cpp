#include "context/configuration.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "build_settings.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "context/window_icon.hpp"
#include "context_deployment.hpp"

namespace quillon::context {
namespace {

std::vector<std::string> split(std::string_view text, std::string_view sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    out.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) return out;
    start = at + sep.size();
  }
}

TEST(Identity, NamesTheProgram) {
  const AppIdentity& id = app_identity();
  EXPECT_EQ(id.product_name, "Quillon");
  EXPECT_EQ(id.version, "0.1.0");
  EXPECT_EQ(id.identifier, "com.quillon.desktop");
  EXPECT_EQ(id.package_name, "quillon-desktop");
  EXPECT_EQ(id.description,
            "Quillon for pharmacy PCs: the hosted pharmacy app, with the till offline (back-end "
            "Z819)");
  EXPECT_EQ(id.authors, "");
  EXPECT_EQ(installer_kind, "nsis");
}

TEST(Policy, SixDirectivesEndingWithTheLocalApi) {
  const std::string_view csp = content_security_policy();
  EXPECT_TRUE(csp.starts_with(
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
      "'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' "));
  EXPECT_TRUE(csp.ends_with("http://localhost:3001"));
  EXPECT_FALSE(csp.ends_with(";"));
  const std::vector<std::string> directives = split(csp, "; ");
  ASSERT_EQ(directives.size(), 6u);
  const std::vector<std::string> connect = split(directives[5], " ");
  const std::vector<std::string> expected = {
      "connect-src",
      "'self'",
      std::string(deployment::hosted_origin),
      std::string(deployment::hosted_staging_origin),
      "http://localhost:3000",
      std::string(deployment::api_origin),
      std::string(deployment::api_staging_origin),
      "http://localhost:3001",
  };
  EXPECT_EQ(connect, expected);
  // The hosted origin is that of the built-in hosted address.
  EXPECT_TRUE(build::app_url.starts_with(deployment::hosted_origin));
  ASSERT_EQ(protected_csp_directives().size(), 1u);
  EXPECT_EQ(protected_csp_directives()[0], "style-src");
}

TEST(Updater, SettingsNameOneManifestAndTheKey) {
  const UpdaterSettings settings = updater_settings();
  EXPECT_EQ(settings.install_mode, InstallMode::passive);
  ASSERT_EQ(settings.endpoints.size(), 1u);
  EXPECT_TRUE(settings.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(settings.endpoints[0].ends_with("/desktop/{{target}}/latest.json"));

  // base64 of a two-line minisign public-key file.
  ASSERT_EQ(settings.pubkey.size(), 152u);
  std::string file(settings.pubkey.size(), '\0');
  std::size_t length = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(),
                              settings.pubkey.data(), settings.pubkey.size(), nullptr, &length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(length);
  const std::vector<std::string> lines = split(file, "\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("untrusted comment: "));
  EXPECT_EQ(lines[1].size(), 56u);
  EXPECT_TRUE(lines[1].starts_with("RW"));  // "Ed" in base64
  EXPECT_EQ(lines[2], "");
}

TEST(Icon, DefaultWindowIconIsRgba) {
  const std::optional<WindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  EXPECT_EQ(icon->rgba.size(), 32u * 32u * 4u);
  // A missing or damaged image leaves the window without an icon.
  EXPECT_EQ(decode_window_icon(""), std::nullopt);
  EXPECT_EQ(decode_window_icon("\x89PNG\r\n\x1a\n truncated"), std::nullopt);
}

TEST(Context, AssemblesTheCompiledInRecord) {
  auto context = build_app_context(compiled_asset_table());
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->config.identity.product_name, "Quillon");
  EXPECT_EQ(context->config.content_security_policy, content_security_policy());
  EXPECT_EQ(context->config.protected_csp_directives, std::vector<std::string>{"style-src"});
  EXPECT_EQ(context->config.updater.endpoints, updater_settings().endpoints);
  EXPECT_EQ(context->config.updater.pubkey, updater_settings().pubkey);
  EXPECT_TRUE(context->default_icon.has_value());
  EXPECT_EQ(context->assets.list().size(), compiled_asset_table().entries.size());
  EXPECT_TRUE(context->authority.allows("hosted_url", "main", "quillon://localhost/index.html"));
}

}  // namespace
}  // namespace quillon::context
