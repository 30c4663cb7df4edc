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
    if (target.scheme() != scheme) continue;
    // A failure to open is dropped: the window stays on its page either way.
    if (auto opener = app.state<platform::UrlOpener>()) (void)opener->open(target.href());
    break;
  }
  return false;
}

}  // namespace quillon::app
