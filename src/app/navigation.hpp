#pragma once
// What may show in the window: the compiled-in pages and the hosted app.
// Other web, mail and telephone addresses go to the system's default handler;
// everything else opens nowhere.

#include <memory>

#include "base/url.hpp"
#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace quillon::app {

// Whether `target` belongs in the window: a local page (the local origin
// exactly), exactly "about:blank", or the hosted origin.
bool is_app_url(const base::Url& target, const base::Url& hosted_address);

// The window's navigation hook: true lets the navigation go ahead; otherwise
// web, mail and telephone addresses are handed to the app's URL opener first.
bool guard_navigation(const shell::AppHandle& app, const base::Url& hosted_address,
                      const base::Url& target);

// The verdict for any frame of the window, the one both backends ask: the
// window's own navigation and a new window's go through `guard_navigation`;
// a sub-frame may show only what the window may (or the document its parent
// wrote, "about:srcdoc"), and neither it nor a repeated ask hands anything on.
// A new window never opens.
bool navigation_verdict(const shell::AppHandle& app, const base::Url& hosted_address,
                        const base::Url& target, shell::NavigationFrame frame);

}  // namespace quillon::app
