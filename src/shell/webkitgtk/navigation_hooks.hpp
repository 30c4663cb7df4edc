#pragma once
// The window's verdicts on where its frames may go, each given the window's
// WindowState; the main frame's requests also meet the navigation guard in the
// web process (guard_channel.hpp), which asks Shell::Impl::main_frame_allows.

#include <webkit/webkit.h>

#include <string_view>

#include "base/url.hpp"

namespace quillon::shell::webkitgtk {

struct WindowState;

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data);
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data);

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer);

// The window's own frame, asked once more: nothing is handed on.
bool allowed_by_check(const WindowState& state, const base::Url& url);

}  // namespace quillon::shell::webkitgtk
