#include "app/navigation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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

// Each case through the hook and through the one verdict for every frame:
// only the window's own navigation goes ahead on an allowed address (a frame
// too), only it and a new window hand an address on, and a new window never opens.
void expect_verdicts(const char* hosted_text, std::initializer_list<NavigationCase> cases) {
  using shell::NavigationFrame;
  auto hosted = base::Url::parse(hosted_text).value();
  for (bool opener_works : {true, false}) {
    for (const auto& c : cases) {
      auto target = base::Url::parse(c.target).value();
      EXPECT_EQ(is_app_url(target, hosted), c.verdict == Verdict::allow) << c.target;
      for (auto frame :
           {std::optional<NavigationFrame>{}, std::optional(NavigationFrame::window),
            std::optional(NavigationFrame::window_again), std::optional(NavigationFrame::sub_frame),
            std::optional(NavigationFrame::new_window)}) {
        SCOPED_TRACE(std::string(c.target) + " frame " +
                     (frame ? std::to_string(static_cast<int>(*frame)) : "hook"));
        // Covered on its own below.
        if (frame == NavigationFrame::sub_frame && target.href() == "about:srcdoc") continue;
        shell::AppHandle app;
        auto opener = std::make_shared<RecordingOpener>(opener_works);
        app.manage<platform::UrlOpener>(opener);
        const bool allowed = frame ? navigation_verdict(app, hosted, target, *frame)
                                   : guard_navigation(app, hosted, target);
        const bool opens = frame != NavigationFrame::new_window;
        EXPECT_EQ(allowed, opens && c.verdict == Verdict::allow);
        const bool hands_on =
            !frame || frame == NavigationFrame::window || frame == NavigationFrame::new_window;
        if (c.verdict == Verdict::open_outside && hands_on) {
          EXPECT_EQ(opener->opened, std::vector<std::string>{target.href()});
        } else {
          EXPECT_TRUE(opener->opened.empty());
        }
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

TEST(Navigation, ASubFrameMayShowTheDocumentItsParentWrote) {
  shell::AppHandle app;
  auto opener = std::make_shared<RecordingOpener>(true);
  app.manage<platform::UrlOpener>(opener);
  auto hosted = base::Url::parse("https://app.quillon.ng").value();
  const auto srcdoc = base::Url::parse("about:srcdoc").value();
  EXPECT_TRUE(navigation_verdict(app, hosted, srcdoc, shell::NavigationFrame::sub_frame));
  for (auto frame : {shell::NavigationFrame::window, shell::NavigationFrame::window_again,
                     shell::NavigationFrame::new_window})
    EXPECT_FALSE(navigation_verdict(app, hosted, srcdoc, frame));
  EXPECT_TRUE(opener->opened.empty());
}

TEST(Navigation, NoOpenerRegisteredStillRefuses) {
  shell::AppHandle app;
  auto hosted = base::Url::parse("https://app.quillon.ng").value();
  EXPECT_FALSE(guard_navigation(app, hosted, base::Url::parse("https://example.com/").value()));
}

}  // namespace
}  // namespace quillon::app
