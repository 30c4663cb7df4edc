#pragma once
// Owners for the GLib, GObject and WebKit handles of this backend, and the
// one way to hop to the UI thread.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>

namespace quillon::shell::webkitgtk {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* handle) const {
    if (handle) Free(handle);
  }
};

template <class T>
using GPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using GCharPtr = std::unique_ptr<char, FreeWith<g_free>>;
using GErrorPtr = std::unique_ptr<GError, FreeWith<g_error_free>>;
using GBytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, FreeWith<g_main_loop_unref>>;
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, FreeWith<soup_message_headers_unref>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, FreeWith<webkit_user_script_unref>>;
using ScriptReplyPtr =
    std::unique_ptr<WebKitScriptMessageReply, FreeWith<webkit_script_message_reply_unref>>;

// Runs `task` on the UI thread, at once when called there. The task (and
// whatever it owns) is destroyed there once it has run, or with its source
// if it never runs.
inline void on_ui_thread(std::move_only_function<void()> task) {
  using Task = std::move_only_function<void()>;
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

// Shares a handle that must be let go of on the UI thread, whichever thread
// drops the last share.
template <class T, class Owner>
std::shared_ptr<T> share_on_ui_thread(Owner owned) {
  T* raw = owned.release();
  return {raw, [](T* handle) { on_ui_thread([last = Owner(handle)] {}); }};
}

}  // namespace quillon::shell::webkitgtk
