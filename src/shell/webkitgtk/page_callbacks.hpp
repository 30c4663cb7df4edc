#pragma once
// The page's signals to its window, each given the window's WindowState:
// command calls from the relay, loads, a web process that died, the window
// closing.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quillon::shell::webkitgtk {

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data);
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data);
void on_window_destroy(GtkWidget*, gpointer data);

}  // namespace quillon::shell::webkitgtk
