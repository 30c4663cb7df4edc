#include "app/setup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <optional>
#include <vector>

#include "app/startup.hpp"
#include "base/startup_error.hpp"
#include "context/assets.hpp"
#include "context/grants.hpp"
#include "platform/opener.hpp"
#include "store/store.hpp"

namespace quillon::app {
namespace {

namespace fs = std::filesystem;

struct Origins {
  const char* app_url;
  const char* pattern;
  const char* script_address;
};

TEST(Setup, GrantPatternAndScriptFollowTheHostedAddress) {
  const Origins cases[] = {
      {"https://app.quillon.ng", "https://app.quillon.ng/*", "\"https://app.quillon.ng/\""},
      {"https://app.quillon.ng:443", "https://app.quillon.ng/*", "\"https://app.quillon.ng/\""},
      {"https://app.quillon.ng:8443", "https://app.quillon.ng:8443/*",
       "\"https://app.quillon.ng:8443/\""},
      {"https://app.quillon.ng/till/", "https://app.quillon.ng/*",
       "\"https://app.quillon.ng/till/\""},
      {"http://localhost:3000", "http://localhost:3000/*", "\"http://localhost:3000/\""},
  };
  for (const auto& c : cases) {
    auto hosted = base::Url::parse(c.app_url).value();
    auto grant = context::hosted_app_capability(hosted);
    EXPECT_EQ(grant.identifier, "hosted-app");
    EXPECT_EQ(grant.remote_urls, std::vector<std::string>{c.pattern}) << c.app_url;
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
    EXPECT_EQ(grant.permissions.size(), 11u);
    auto script = injected_script(hosted);
    EXPECT_NE(script.find(c.script_address), std::string::npos) << c.app_url;
    EXPECT_EQ(script.find("__HOSTED__"), std::string::npos);
  }
}

class SetUpApp : public ::testing::Test {
 protected:
  // Nothing is made here: a death test's child runs this again and ends
  // without a tear-down, so whatever it made would stay behind.
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("qln-setup-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    authority = context::CommandAuthority::compiled();
  }
  void TearDown() override { fs::remove_all(root); }

  std::shared_ptr<shell::AppHandle> app_with_data_folder(std::optional<fs::path> folder) {
    auto app = std::make_shared<shell::AppHandle>();
    app->set_folders(
        {[folder] { return folder; }, [] { return std::nullopt; }, [] { return std::nullopt; }});
    app->set_add_capability(
        [this](const context::Capability& c) { return authority.add_capability(c); });
    app->set_build_window(
        [this](shell::WindowSpec spec) -> std::expected<void, base::StartupError> {
          windows.push_back(std::move(spec));
          return {};
        });
    return app;
  }

  fs::path root;
  context::CommandAuthority authority;
  std::vector<shell::WindowSpec> windows;
};

TEST_F(SetUpApp, OpensTheStoreGrantsTheHostedOriginAndOpensMain) {
  auto folder = root / "data" / "com.quillon.desktop";
  auto app = app_with_data_folder(folder);
  ASSERT_TRUE(set_up_app_with(app, "http://localhost:3000").has_value());

  EXPECT_TRUE(fs::exists(folder / "offline.sqlite3"));
  ASSERT_NE(app->state<store::OfflineStore>(), nullptr);
  EXPECT_TRUE(authority.allows("store_get", "main", "http://localhost:3000/x"));
  EXPECT_FALSE(authority.allows("hosted_url", "main", "http://localhost:3000/x"));

  ASSERT_EQ(windows.size(), 1u);
  const auto& main = windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Quillon");
  EXPECT_EQ(main.inner_size.width, 1280);
  EXPECT_EQ(main.inner_size.height, 800);
  ASSERT_TRUE(main.min_inner_size.has_value());
  EXPECT_EQ(main.min_inner_size->width, 1024);
  EXPECT_EQ(main.min_inner_size->height, 640);
  ASSERT_EQ(main.main_frame_scripts.size(), 1u);
  EXPECT_NE(main.main_frame_scripts[0].find("\"http://localhost:3000/\""), std::string::npos);

  // The hook guards with the hosted address it was given.
  struct Opener : platform::UrlOpener {
    std::vector<std::string> opened;
    std::expected<void, std::string> open(std::string_view url) override {
      opened.emplace_back(url);
      return {};
    }
  };
  auto opener = std::make_shared<Opener>();
  app->manage<platform::UrlOpener>(opener);
  ASSERT_TRUE(main.on_navigation);
  EXPECT_TRUE(main.on_navigation(base::Url::parse("http://localhost:3000/a").value(),
                                 shell::NavigationFrame::window));
  EXPECT_FALSE(main.on_navigation(base::Url::parse("https://example.com/").value(),
                                  shell::NavigationFrame::window));
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.com/"});
}

TEST_F(SetUpApp, UnopenableStoreFailsWithTheStoreMessageAndNoWindow) {
  fs::create_directories(root);
  std::ofstream(root / "a-file") << "x";
  auto app = app_with_data_folder(root / "a-file" / "com.quillon.desktop");
  auto result = set_up_app_with(app, "http://localhost:3000");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "This PC couldn't read or save the till's offline data.");
  EXPECT_TRUE(windows.empty());
  EXPECT_EQ(app->state<store::OfflineStore>(), nullptr);
}

TEST_F(SetUpApp, NoDataFolderFailsBeforeAnythingOpens) {
  auto app = app_with_data_folder(std::nullopt);
  auto result = set_up_app_with(app, "http://localhost:3000");
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_TRUE(windows.empty());
}

TEST_F(SetUpApp, RefusedWindowIsTheFailure) {
  auto app = app_with_data_folder(root / "data");
  app->set_build_window([](shell::WindowSpec) -> std::expected<void, base::StartupError> {
    return std::unexpected("no view");
  });
  auto result = set_up_app_with(app, "http://localhost:3000");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "no view");
}

TEST_F(SetUpApp, UnparsableHostedAddressStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto app = app_with_data_folder(root / "data");
  EXPECT_EXIT((void)set_up_app_with(app, "not an address"),
              ::testing::ExitedWithCode(base::startup_failure_status),
              "^QLN_APP_URL is not a valid address: .+");
  EXPECT_FALSE(fs::exists(root / "data"));
}

TEST(Startup, TheContextThreadHasAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const auto caller = pthread_self();
  ASSERT_TRUE(run_on_context_thread([&] {
                pthread_attr_t attributes;
                pthread_getattr_np(pthread_self(), &attributes);
                pthread_attr_getstacksize(&attributes, &stack);
                pthread_attr_destroy(&attributes);
                other_thread = !pthread_equal(caller, pthread_self());
              }).has_value());
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(Startup, BuildsTheContextOnItsOwnThread) {
  auto context = build_context_on_thread(context::compiled_asset_table());
  ASSERT_TRUE(context.has_value()) << context.error().message;
  EXPECT_EQ(context->config.identity.product_name, "Quillon");
}

}  // namespace
}  // namespace quillon::app
