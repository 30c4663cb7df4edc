/*
 * Sorts navigations into allowed and refused, and passes some refused addresses on to the system.
 * `navigation_verdict` picks the route by frame: two kinds go through `guard_navigation`, which
 * can open something outside, while the other two ask `is_app_url` alone, which has no side
 * effects.
 */
#include "app/navigation.hpp"

#include <array>
#include <string_view>

#include "context/grants.hpp"
#include "platform/opener.hpp"

namespace quillon::app {

namespace {

constexpr std::array<std::string_view, 4> external_schemes = {"http", "https", "mailto", "tel"};

}  // namespace

bool is_app_url(const base::Url& target, const base::Url& hosted_address) {
  if (context::is_local_page(target)) return true;
  if (target.href() == "about:blank") return true;
  return target.origin() == hosted_address.origin();
}

bool guard_navigation(const shell::AppHandle& app, const base::Url& hosted_address,
                      const base::Url& target) {
  if (is_app_url(target, hosted_address)) return true;
  for (auto scheme : external_schemes) {
    // Schemes match whole, hence separate entries for "http" and "https". One outside the table,
    // such as "file", runs the loop out with nothing opened.
    if (target.scheme() != scheme) continue;
    // A failure to open is dropped: the window stays on its page either way.
    if (auto opener = app.state<platform::UrlOpener>()) (void)opener->open(target.href());
    break;
  }
  return false;
}

bool navigation_verdict(const shell::AppHandle& app, const base::Url& hosted_address,
                        const base::Url& target, shell::NavigationFrame frame) {
  using shell::NavigationFrame;
  switch (frame) {
    case NavigationFrame::window:
      return guard_navigation(app, hosted_address, target);
    // The answer is dropped: an app address opens neither a new window nor anything outside.
    case NavigationFrame::new_window:
      (void)guard_navigation(app, hosted_address, target);
      return false;
    case NavigationFrame::sub_frame:
      if (target.href() == "about:srcdoc") return true;
      return is_app_url(target, hosted_address);
    case NavigationFrame::window_again:
      return is_app_url(target, hosted_address);
  }
  // Reached only by a value that matches no enumerator; it is refused.
  return false;
}

}  // namespace quillon::app
