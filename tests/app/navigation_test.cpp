#include "app/navigation.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/opener.hpp"

namespace quillon::app {
namespace {

class RecordingOpener final : public platform::UrlOpener {
 public:
  explicit RecordingOpener(bool works) : works_(works) {}
  std::expected<void, std::string> open(std::string_view url) override {
    opened.emplace_back(url);
    if (works_) return {};
    return std::unexpected("no handler");
  }
  std::vector<std::string> opened;

 private:
  bool works_;
};

enum class Verdict { allow, open_outside, refuse };

struct NavigationCase {
  const char* target;
  Verdict verdict;
};

void expect_verdicts(const char* hosted_text, std::initializer_list<NavigationCase> cases) {
  auto hosted = base::Url::parse(hosted_text).value();
  for (bool opener_works : {true, false}) {
    for (const auto& c : cases) {
      shell::AppHandle app;
      auto opener = std::make_shared<RecordingOpener>(opener_works);
      app.manage<platform::UrlOpener>(opener);
      auto target = base::Url::parse(c.target).value();
      bool allowed = guard_navigation(app, hosted, target);
      EXPECT_EQ(allowed, c.verdict == Verdict::allow) << c.target;
      EXPECT_EQ(is_app_url(target, hosted), c.verdict == Verdict::allow) << c.target;
      if (c.verdict == Verdict::open_outside) {
        EXPECT_EQ(opener->opened, std::vector<std::string>{target.href()}) << c.target;
      } else {
        EXPECT_TRUE(opener->opened.empty()) << c.target;
      }
    }
  }
}

TEST(Navigation, VerdictsForAnHttpsHostedApp) {
  expect_verdicts("https://app.quillon.ng",
                  {
                      {"quillon://localhost/index.html", Verdict::allow},
                      {"quillon://localhost/pos", Verdict::allow},
                      {"quillon://anything/else", Verdict::refuse},
                      {"quillon://localhost:8080/pos", Verdict::refuse},
                      {"http://quillon.localhost/index.html", Verdict::open_outside},
                      {"http://quillon.localhost:8080/", Verdict::open_outside},
                      {"about:blank", Verdict::allow},
                      {"https://app.quillon.ng/", Verdict::allow},
                      {"https://app.quillon.ng:443/x?y#z", Verdict::allow},
                      {"https://APP.quillon.ng/a", Verdict::allow},
                      {"blob:https://app.quillon.ng/0b1c", Verdict::allow},
                      {"http://app.quillon.ng/", Verdict::open_outside},
                      {"https://sub.app.quillon.ng/", Verdict::open_outside},
                      {"https://app.quillon.ng:8443/", Verdict::open_outside},
                      {"https://app.quillon.ng.evil.example/", Verdict::open_outside},
                      {"https://app.quillon.ng@evil.example/", Verdict::open_outside},
                      {"https://example.com/page", Verdict::open_outside},
                      {"mailto:care@example.com", Verdict::open_outside},
                      {"tel:+2348000000000", Verdict::open_outside},
                      {"about:blank#top", Verdict::refuse},
                      {"about:blank?x", Verdict::refuse},
                      {"about:srcdoc", Verdict::refuse},
                      {"about:config", Verdict::refuse},
                      {"data:text/html,hi", Verdict::refuse},
                      {"file:///etc/passwd", Verdict::refuse},
                      {"ftp://app.quillon.ng/", Verdict::refuse},
                      {"javascript:alert(1)", Verdict::refuse},
                      {"blob:null/0b1c", Verdict::refuse},
                      {"ms-settings:display", Verdict::refuse},
                  });
}

TEST(Navigation, VerdictsForTheLoopbackStandIn) {
  expect_verdicts("http://localhost:3000",
                  {
                      {"http://localhost:3000/", Verdict::allow},
                      {"http://localhost:3000/sign-in?next=%2F", Verdict::allow},
                      {"http://localhost/", Verdict::open_outside},
                      {"http://localhost:3001/", Verdict::open_outside},
                      {"https://localhost:3000/", Verdict::open_outside},
                      {"http://127.0.0.1:3000/", Verdict::open_outside},
                      {"quillon://localhost/index.html", Verdict::allow},
                  });
}

TEST(Navigation, NoOpenerRegisteredStillRefuses) {
  shell::AppHandle app;
  auto hosted = base::Url::parse("https://app.quillon.ng").value();
  EXPECT_FALSE(guard_navigation(app, hosted, base::Url::parse("https://example.com/").value()));
}

}  // namespace
}  // namespace quillon::app
