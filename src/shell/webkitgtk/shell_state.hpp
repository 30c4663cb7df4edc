#pragma once
// What this backend keeps: the shell's state and each window's. Everything
// here lives on the UI thread; only answers come from elsewhere, through
// on_ui_thread.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/url.hpp"
#include "context/app_context.hpp"
#include "shell/bridge.hpp"
#include "shell/shell.hpp"
#include "shell/webkitgtk/glib_handles.hpp"
#include "shell/webkitgtk/guard_channel.hpp"

namespace quillon::shell {

namespace webkitgtk {

struct WindowState;

// What the automation harness watches; empty in every other build.
struct HarnessHooks {
  std::function<void(const base::Url& url, bool allowed)> verdict;
  std::function<void(WebKitWebView* view)> page_loaded;
};

}  // namespace webkitgtk

struct Shell::Impl {
  context::AppContext context;
  std::shared_ptr<AppHandle> app = std::make_shared<AppHandle>();
  std::shared_ptr<Bridge> bridge;
  SetupStep setup;
  webkitgtk::GMainLoopPtr loop;
  webkitgtk::GPtr<WebKitWebContext> web_context;
  webkitgtk::GPtr<WebKitNetworkSession> session;
  std::unique_ptr<webkitgtk::GuardChannel> guard;
  // Pages whose web process has the guard; a page ID is never reused.
  std::set<guint64> guarded_pages;
  std::map<std::string, std::unique_ptr<webkitgtk::WindowState>, std::less<>> windows;
  bool windows_built = false;
  webkitgtk::HarnessHooks harness;

  std::expected<void, base::StartupError> build_window(WindowSpec spec);
  void window_closed(const std::string& label);
  bool main_frame_allows(guint64 page, const std::string& address) const;
  bool guard_stands_in(WebKitWebView* view) const {
    return guarded_pages.contains(webkit_web_view_get_page_id(view));
  }
  void clean_up() const {
    if (guard) guard->remove_files();
  }
  void undo_clean_up() const {
    if (guard) guard->restore_files();
  }
};

namespace webkitgtk {

struct WindowState {
  Shell::Impl* shell = nullptr;
  std::string label;
  // GTK owns the window until it is closed, and a reference of ours would keep
  // it from ending (its destroy signal comes with the last one).
  GtkWindow* window = nullptr;
  GPtr<WebKitWebView> view;
  GPtr<WebKitUserContentManager> manager;
  std::string committed_url;
  std::string first_page;
  NavigationHook hook;
  // Reloads since the last page that finished loading after a crash.
  int recoveries = 0;

  // No signal reaches a state that is gone.
  ~WindowState() {
    for (gpointer object : {static_cast<gpointer>(window), static_cast<gpointer>(view.get()),
                            static_cast<gpointer>(manager.get())})
      if (object) g_signal_handlers_disconnect_by_data(object, this);
  }
};

}  // namespace webkitgtk

}  // namespace quillon::shell
