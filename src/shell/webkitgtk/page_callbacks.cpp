#include "shell/webkitgtk/page_callbacks.hpp"

#include <string>
#include <string_view>

#include "shell/bridge.hpp"
#include "shell/webkitgtk/shell_state.hpp"

namespace quillon::shell::webkitgtk {

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  // The relay sends "{document address}\n{call text}".
  if (!jsc_value_is_string(value)) return FALSE;
  const GCharPtr message(jsc_value_to_string(value));
  const std::string_view text(message.get());
  const auto end = text.find('\n');
  if (end == text.npos) return FALSE;
  const std::string_view document_url = text.substr(0, end);
  const std::string_view call_text = text.substr(end + 1);
  // Both are let go of on the UI thread, whichever thread answers; the answer
  // is made in the message's own context, as WebKit expects.
  auto shared = share_on_ui_thread<WebKitScriptMessageReply>(
      ScriptReplyPtr(webkit_script_message_reply_ref(reply)));
  auto jsc = share_on_ui_thread<JSCContext>(
      GPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))));
  bool read = state->shell->bridge->handle(
      state->label, state->committed_url, document_url, call_text,
      [shared, jsc](std::string answer) {
        on_ui_thread([shared, jsc, text = std::move(answer)] {
          GPtr<JSCValue> value(jsc_value_new_string(jsc.get(), text.c_str()));
          webkit_script_message_reply_return_value(shared.get(), value.get());
        });
      });
  if (!read)
    webkit_script_message_reply_return_error_message(reply,
                                                     std::string(unreadable_call_text).c_str());
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    state->committed_url = uri ? uri : "";
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    state->recoveries = 0;
    if (const auto& loaded = state->shell->harness.page_loaded) loaded(view);
  }
}

// A web process that died leaves a blank view: show the page again, and the
// launcher if that page takes the new process down too before it has loaded.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* current = webkit_web_view_get_uri(view);
  switch (state->recoveries++) {
    case 0:
      webkit_web_view_load_uri(view, current && *current ? current : state->first_page.c_str());
      break;
    case 1:
      webkit_web_view_load_uri(view, state->first_page.c_str());
      break;
    default:
      break;  // the launcher itself cannot be shown: leave it there
  }
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  state->shell->window_closed(state->label);
}

}  // namespace quillon::shell::webkitgtk
