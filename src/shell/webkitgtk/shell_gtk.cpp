// The shell on WebKitGTK 6.0 and GTK 4: event loop, windows with one web view
// each, the local scheme, the command bridge and the navigation hook.

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#if defined(QLN_AUTOMATION_HARNESS)
#include <glib-unix.h>

#include <csignal>
#include <fstream>
#include <sstream>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/folders.hpp"
#include "platform/icon.hpp"
#include "platform/process.hpp"
#include "shell/bridge.hpp"
#include "shell/page_scripts.hpp"
#include "shell/shell.hpp"

namespace quillon::shell {

namespace {

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

bool is_web_scheme(const base::Url& url) {
  return url.scheme() == "http" || url.scheme() == "https";
}

struct WindowState;

}  // namespace

struct Shell::Impl {
  context::AppContext context;
  std::shared_ptr<AppHandle> app = std::make_shared<AppHandle>();
  std::shared_ptr<Bridge> bridge;
  SetupStep setup;
  GMainLoop* loop = nullptr;
  GPtr<WebKitWebContext> web_context;
  GPtr<WebKitNetworkSession> session;
  std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows;
#if defined(QLN_AUTOMATION_HARNESS)
  std::string driver_script;
#endif

  std::expected<void, std::string> build_window(WindowSpec spec);
  void window_closed(const std::string& label);
};

namespace {

struct WindowState {
  Shell::Impl* shell = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string committed_url;
  NavigationHook hook;
};

bool allowed_by_hook(WindowState& state, const base::Url& url) {
  const bool allowed = !state.hook || state.hook(url);
#if defined(QLN_AUTOMATION_HARNESS)
  // The window tests wait for each verdict instead of guessing how long it takes.
  if (const char* log = std::getenv("QLN_TEST_NAVIGATION_LOG"); log && *log)
    std::ofstream(log, std::ios::app) << (allowed ? "allowed " : "refused ") << url.href() << '\n';
#endif
  return allowed;
}

// The reply handle belongs to the UI thread, whichever thread lets go of it.
std::shared_ptr<WebKitScriptMessageReply> share_reply(WebKitScriptMessageReply* reply) {
  return {webkit_script_message_reply_ref(reply), [](WebKitScriptMessageReply* r) {
            g_main_context_invoke(
                nullptr,
                [](gpointer data) -> gboolean {
                  webkit_script_message_reply_unref(static_cast<WebKitScriptMessageReply*>(data));
                  return G_SOURCE_REMOVE;
                },
                r);
          }};
}

struct PendingAnswer {
  std::shared_ptr<WebKitScriptMessageReply> reply;
  std::shared_ptr<JSCContext> jsc;
  std::string text;
};

gboolean deliver_answer(gpointer data) {
  std::unique_ptr<PendingAnswer> answer(static_cast<PendingAnswer*>(data));
  JSCValue* value = jsc_value_new_string(answer->jsc.get(), answer->text.c_str());
  webkit_script_message_reply_return_value(answer->reply.get(), value);
  g_object_unref(value);
  return G_SOURCE_REMOVE;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  // The relay sends [document address, call text].
  if (!jsc_value_is_array(value)) return FALSE;
  auto item = [value](guint index) {
    JSCValue* element = jsc_value_object_get_property_at_index(value, index);
    std::string text;
    if (jsc_value_is_string(element)) {
      char* chars = jsc_value_to_string(element);
      text = chars;
      g_free(chars);
    }
    g_object_unref(element);
    return text;
  };
  const std::string document_url = item(0);
  const std::string call_text = item(1);
  auto shared = share_reply(reply);
  // The answer is made in the message's own context, as WebKit expects.
  std::shared_ptr<JSCContext> jsc(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                  [](JSCContext* c) {
                                    g_main_context_invoke(
                                        nullptr,
                                        [](gpointer data) -> gboolean {
                                          g_object_unref(data);
                                          return G_SOURCE_REMOVE;
                                        },
                                        c);
                                  });
  bool read = state->shell->bridge->handle(state->label, state->committed_url, document_url,
                                           call_text, [shared, jsc](std::string answer) {
                                             // Answers reach the page on the UI thread.
                                             g_main_context_invoke(
                                                 nullptr, deliver_answer,
                                                 new PendingAnswer{shared, jsc, std::move(answer)});
                                           });
  if (!read) webkit_script_message_reply_return_error_message(reply, "the call could not be read");
  return TRUE;
}

// Top-level navigations pass the window's hook. WebKitGTK does not say which
// frame a navigation action is for, so web addresses are decided when the
// main frame's response (or its failure) arrives, where it does say so; every
// other scheme is decided at once, since only the main frame's verdict can
// hand such an address to the system, and sub-frames may not load it either.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      auto url = base::Url::parse(
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      if (!url) {
        webkit_policy_decision_ignore(decision);
      } else if (is_web_scheme(*url) || url->href() == "about:srcdoc" ||
                 allowed_by_hook(*state, *url)) {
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
      if (url) allowed_by_hook(*state, *url);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
        return FALSE;
      auto* response = webkit_response_policy_decision_get_response(response_decision);
      auto url = base::Url::parse(webkit_uri_response_get_uri(response));
      if (url && is_web_scheme(*url) && !allowed_by_hook(*state, *url)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return TRUE;  // a refused navigation shows nothing
  auto url = base::Url::parse(failing_uri ? failing_uri : "");
  if (url && is_web_scheme(*url) && !allowed_by_hook(*state, *url)) return TRUE;
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    state->committed_url = uri ? uri : "";
  }
#if defined(QLN_AUTOMATION_HARNESS)
  if (event == WEBKIT_LOAD_FINISHED && !state->shell->driver_script.empty())
    webkit_web_view_evaluate_javascript(view, state->shell->driver_script.c_str(), -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
#endif
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  state->shell->window_closed(state->label);
}

void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  std::string text(source);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void serve_local(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell::Impl*>(data);
  auto url = base::Url::parse(webkit_uri_scheme_request_get_uri(request));
  if (!url || !context::is_local_page(*url)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such local page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  context::ServedAsset served = shell->context.serve(url->path());
  // The stream takes the decoded body over instead of a second copy of it;
  // the body lives only until WebKit has read it.
  auto* body = new std::string(std::move(served.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : served.headers())
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

std::expected<void, std::string> Shell::Impl::build_window(WindowSpec spec) {
  if (windows.contains(spec.label))
    return std::unexpected("a window labelled " + spec.label + " already exists");
  auto state = std::make_unique<WindowState>();
  state->shell = this;
  state->label = spec.label;
  state->hook = std::move(spec.on_navigation);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string handler(message_handler);
  const std::string world(relay_world);
  g_signal_connect(manager, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), state.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(),
                                                                         world.c_str());
  add_script(manager, relay_script, world.c_str());
  add_script(manager, page_api_script, nullptr);
  for (const auto& script : spec.main_frame_scripts) add_script(manager, script, nullptr);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                            "network-session", session.get(),
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  if (!view) return std::unexpected("the web view could not be created");
  state->view = view;
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), state.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state.get());

  GtkWidget* window = gtk_window_new();
  state->window = GTK_WINDOW(window);
  gtk_window_set_title(state->window, spec.title.c_str());
  gtk_window_set_default_size(state->window, spec.inner_size.width, spec.inner_size.height);
  if (spec.min_inner_size)
    gtk_widget_set_size_request(GTK_WIDGET(view), spec.min_inner_size->width,
                                spec.min_inner_size->height);
  gtk_window_set_child(state->window, GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), state.get());

  std::string first_page = std::string(context::local_origin) + "/" + spec.page;
  WindowState* raw = state.get();
  windows.emplace(spec.label, std::move(state));
  gtk_window_present(raw->window);
  if (const auto& icon = context.default_icon) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(raw->window));
    if (surface && GDK_IS_X11_SURFACE(surface))
      platform::set_x11_window_icon(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                                    gdk_x11_surface_get_xid(surface), icon->width, icon->height,
                                    icon->rgba);
  }
  webkit_web_view_load_uri(view, first_page.c_str());
  return {};
}

void Shell::Impl::window_closed(const std::string& label) {
  windows.erase(label);
  if (windows.empty() && loop) g_main_loop_quit(loop);
}

std::expected<Shell, std::string> Builder::build(context::AppContext context) {
  if (!gtk_init_check()) return std::unexpected("the display could not be opened");
  auto impl = std::make_unique<Shell::Impl>();
  impl->context = std::move(context);
  impl->setup = std::move(setup_);
  impl->loop = g_main_loop_new(nullptr, FALSE);
  Shell::Impl* raw = impl.get();

  const std::string identifier(impl->context.config.identity.identifier);
  auto app_dir = [identifier](std::optional<std::filesystem::path> base) {
    return base ? std::optional(*base / identifier) : std::nullopt;
  };
  auto& app = *impl->app;
  app.set_folders({[app_dir] { return app_dir(platform::user_data_dir()); },
                   [app_dir] { return app_dir(platform::user_config_dir()); },
                   [app_dir] { return app_dir(platform::user_cache_dir()); }});
  app.set_exit([](int status) { platform::end_process(status); });
  app.set_build_window([raw](WindowSpec spec) { return raw->build_window(std::move(spec)); });

  impl->web_context.reset(webkit_web_context_new());
  webkit_web_context_register_uri_scheme(impl->web_context.get(), "quillon", serve_local, raw,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(impl->web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, "quillon");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quillon");

  // The pages' own storage (device record, session, cart) is data; only the
  // HTTP cache may go with the cache folder.
  auto data = app.folders().app_data();
  auto cache = app.folders().app_local();
  if (!data || !cache) return std::unexpected("the web view's data folder could not be found");
  impl->session.reset(
      webkit_network_session_new((*data / "webview").c_str(), (*cache / "webview-cache").c_str()));

  for (auto& plugin : plugins_) {
    if (!plugin.init) continue;
    if (auto ready = plugin.init(app); !ready)
      return std::unexpected("plug-in " + plugin.name + " failed: " + ready.error());
  }
  impl->bridge = std::make_shared<Bridge>(impl->app, impl->context.authority, std::move(handler_),
                                          std::move(plugins_));
  app.set_add_capability([bridge = impl->bridge](const context::Capability& capability) {
    return bridge->add_capability(capability);
  });

#if defined(QLN_AUTOMATION_HARNESS)
  if (const char* driver = std::getenv("QLN_TEST_DRIVER"); driver && *driver) {
    std::ifstream file(driver);
    std::stringstream text;
    text << file.rdbuf();
    impl->driver_script = text.str();
  }
  // The harness closes every window the way the user's close button does, on
  // SIGUSR2: SIGUSR1 belongs to the script engine, whose collector suspends the
  // UI thread with it and waits forever if another handler took it.
  struct sigaction taken {};
  if (sigaction(SIGUSR2, nullptr, &taken) != 0 || taken.sa_handler != SIG_DFL)
    return std::unexpected("the automation harness's close signal is already taken");
  g_unix_signal_add(
      SIGUSR2,
      [](gpointer data) -> gboolean {
        auto* shell = static_cast<Shell::Impl*>(data);
        std::vector<GtkWindow*> open;
        for (auto& [label, state] : shell->windows) open.push_back(state->window);
        for (auto* window : open) gtk_window_close(window);
        return G_SOURCE_CONTINUE;
      },
      raw);
#endif
  return Shell(std::move(impl));
}

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell& Shell::operator=(Shell&&) noexcept = default;
Shell::~Shell() = default;

std::shared_ptr<AppHandle> Shell::app() const { return impl_->app; }

void Shell::run() {
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* impl = static_cast<Impl*>(data);
        impl->context.assets.start();
        if (impl->setup) {
          if (auto done = impl->setup(impl->app); !done)
            fail_fast("Failed to setup app: error encountered during setup hook: " + done.error(),
                      101);
        }
        if (impl->windows.empty()) g_main_loop_quit(impl->loop);
        return G_SOURCE_REMOVE;
      },
      impl_.get());
  g_main_loop_run(impl_->loop);
  std::_Exit(0);
}

}  // namespace quillon::shell
