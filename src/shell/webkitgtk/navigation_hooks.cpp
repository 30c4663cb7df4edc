#include "shell/webkitgtk/navigation_hooks.hpp"

#include <string>

#include "base/startup_error.hpp"
#include "shell/webkitgtk/shell_state.hpp"

namespace quillon::shell {

namespace webkitgtk {

namespace {

bool is_web_scheme(const base::Url& url) {
  return url.scheme() == "http" || url.scheme() == "https";
}

// Addresses a refusal may hand to the system: decided by the navigation guard
// in the web process, which knows whether the main frame asks for them.
bool decided_by_guard(const base::Url& url) {
  return is_web_scheme(url) || url.scheme() == "mailto" || url.scheme() == "tel";
}

// What the guard turns a refused main-frame request into.
constexpr std::string_view refused_prefix = "quillon-refused:";

void record_verdict(const WindowState& state, const base::Url& url, bool allowed) {
  if (const auto& seen = state.shell->harness.verdict) seen(url, allowed);
}

// The window's one verdict, watched by the automation harness.
bool decided(const WindowState& state, const base::Url& url, NavigationFrame frame) {
  const bool allowed = navigation_allowed(state.hook, url, frame);
  record_verdict(state, url, allowed);
  return allowed;
}

}  // namespace

bool allowed_by_check(const WindowState& state, const base::Url& url) {
  return navigation_allowed(state.hook, url, NavigationFrame::window_again);
}

// Web, mail and telephone addresses go ahead here and meet the navigation
// guard before any request leaves: only there is the main frame known. Every
// other address is decided at once with a sub-frame's verdict, which hands
// nothing on (the window hands none of them to the system either); a
// sub-frame's web address is decided on its response, the main frame's
// response once more.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      auto url = base::Url::parse(
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      // The guard says so from a page's web process before that page asks
      // for anything. Never heard from at the first navigation, it did not
      // load: nothing may start without it.
      const bool guarded = state->shell->guard_stands_in(view);
      if (!guarded && state->shell->guarded_pages.empty()) {
        state->shell->clean_up();
        fail_fast("Quillon could not start: the web view's navigation guard did not load",
                  base::startup_failure_status);
      }
      bool allowed = false;
      if (url && decided_by_guard(*url) && !guarded) {
        record_verdict(*state, *url, false);  // no guard in this page's process: no way out
      } else if (url && decided_by_guard(*url)) {
        allowed = true;
      } else if (url) {
        allowed = decided(*state, *url, NavigationFrame::sub_frame);
      }
      if (allowed) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // One window only: the hook may hand the address to the system.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      auto url = base::Url::parse(
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      if (url) decided(*state, *url, NavigationFrame::new_window);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      auto* response = webkit_response_policy_decision_get_response(response_decision);
      auto url = base::Url::parse(webkit_uri_response_get_uri(response));
      if (!url || !is_web_scheme(*url)) return FALSE;
      // Only frames' documents meet this: a sub-frame's is decided here, after
      // its redirects, and shows nothing when refused.
      const bool main_frame =
          webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
      const bool allowed = main_frame ? allowed_by_check(*state, *url)
                                      : decided(*state, *url, NavigationFrame::sub_frame);
      if (allowed) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Fires for the main frame only: a request the guard refused there is the
// window's own navigation, and its address goes to the hook.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  const std::string_view failed = failing_uri ? failing_uri : "";
  if (failed.starts_with(refused_prefix)) {
    const std::string escaped(failed.substr(refused_prefix.size()));
    if (GCharPtr address{g_uri_unescape_string(escaped.c_str(), nullptr)})
      if (auto url = base::Url::parse(address.get()))
        decided(*state, *url, NavigationFrame::window);
    return TRUE;  // the window keeps its page
  }
  // The web view gives up on mail and telephone addresses before the guard
  // is asked; this too is the main frame's own navigation.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
    auto url = base::Url::parse(failed);
    if (url && decided_by_guard(*url) && !is_web_scheme(*url))
      decided(*state, *url, NavigationFrame::window);
    return TRUE;
  }
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return TRUE;  // a refused navigation shows nothing
  return FALSE;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  // Camera, location, notifications and the rest: refused without a prompt, as on WebView2.
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  // No page of the till saves files: nothing is written and nobody is asked.
  webkit_download_cancel(download);
}

}  // namespace webkitgtk

// The page a web process names is that of a window until a new process
// takes a page over; then no window has its number yet, and every window
// must allow the address.
bool Shell::Impl::main_frame_allows(guint64 page, const std::string& address) const {
  auto url = base::Url::parse(address);
  if (!url) return false;
  for (const auto& [label, state] : windows)
    if (webkit_web_view_get_page_id(state->view.get()) == page)
      return webkitgtk::allowed_by_check(*state, *url);
  bool allowed = !windows.empty();
  for (const auto& [label, state] : windows)
    allowed = allowed && webkitgtk::allowed_by_check(*state, *url);
  return allowed;
}

}  // namespace quillon::shell
