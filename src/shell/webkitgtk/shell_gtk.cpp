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
#include <filesystem>
#include <map>

#include "platform/folders.hpp"
#include "platform/icon.hpp"
#include "platform/process.hpp"
#include "shell/bridge.hpp"
#include "shell/page_scripts.hpp"
#include "shell/shell.hpp"
#include "shell/webkitgtk/glib_handles.hpp"
#include "shell/webkitgtk/guard_channel.hpp"

namespace quillon::shell {

namespace {

using webkitgtk::GCharPtr;
using webkitgtk::GErrorPtr;
using webkitgtk::GPtr;
using webkitgtk::on_ui_thread;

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
constexpr const char* guard_library = "libquillon-navigation-guard.so";

// Next to the program when installed, else where the build put it.
std::optional<std::filesystem::path> guard_folder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  for (const auto& folder : {program.parent_path() / "webkit-extensions",
                             std::filesystem::path(QLN_WEBKIT_EXTENSION_DIR)}) {
    if (!error && std::filesystem::is_regular_file(folder / guard_library, error)) return folder;
    error.clear();
  }
  return std::nullopt;
}

struct WindowState;

}  // namespace

// Everything here lives on the UI thread; only answers come from elsewhere,
// through on_ui_thread.
struct Shell::Impl {
  context::AppContext context;
  std::shared_ptr<AppHandle> app = std::make_shared<AppHandle>();
  std::shared_ptr<Bridge> bridge;
  SetupStep setup;
  webkitgtk::GMainLoopPtr loop;
  GPtr<WebKitWebContext> web_context;
  GPtr<WebKitNetworkSession> session;
  std::unique_ptr<webkitgtk::GuardChannel> guard;
  std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows;
#if defined(QLN_AUTOMATION_HARNESS)
  std::string driver_script;
#endif

  std::expected<void, base::StartupError> build_window(WindowSpec spec);
  void window_closed(const std::string& label);
  bool main_frame_allows(guint64 page, const std::string& address) const;
};

namespace {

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
  NavigationCheck check;
  // Reloads since the last page that finished loading after a crash.
  int recoveries = 0;

  // No signal reaches a state that is gone.
  ~WindowState() {
    for (gpointer object : {static_cast<gpointer>(window), static_cast<gpointer>(view.get()),
                            static_cast<gpointer>(manager.get())})
      if (object) g_signal_handlers_disconnect_by_data(object, this);
  }
};

void record_verdict([[maybe_unused]] const base::Url& url, [[maybe_unused]] bool allowed) {
#if defined(QLN_AUTOMATION_HARNESS)
  // The window tests wait for each verdict instead of guessing how long it takes.
  if (const char* log = std::getenv("QLN_TEST_NAVIGATION_LOG"); log && *log)
    std::ofstream(log, std::ios::app) << (allowed ? "allowed " : "refused ") << url.href() << '\n';
#endif
}

// For the window's own navigations: a refusal may hand the address on.
bool allowed_by_hook(WindowState& state, const base::Url& url) {
  const bool allowed = !state.hook || state.hook(url);
  record_verdict(url, allowed);
  return allowed;
}

// Wherever the frame is not known: nothing is handed on.
bool allowed_by_check(const WindowState& state, const base::Url& url) {
  return state.check ? state.check(url) : !state.hook;
}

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
  auto shared = webkitgtk::share_on_ui_thread<WebKitScriptMessageReply>(
      webkitgtk::ScriptReplyPtr(webkit_script_message_reply_ref(reply)));
  auto jsc = webkitgtk::share_on_ui_thread<JSCContext>(
      GPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))));
  bool read = state->shell->bridge->handle(
      state->label, state->committed_url, document_url, call_text,
      [shared, jsc](std::string answer) {
        on_ui_thread([shared, jsc, text = std::move(answer)] {
          GPtr<JSCValue> value(jsc_value_new_string(jsc.get(), text.c_str()));
          webkit_script_message_reply_return_value(shared.get(), value.get());
        });
      });
  if (!read) webkit_script_message_reply_return_error_message(reply, "the call could not be read");
  return TRUE;
}

// Web, mail and telephone addresses go ahead here and meet the navigation
// guard before any request leaves: only there is the frame known. Every other
// address is decided at once, for any frame, since the window hands none of
// them to the system; main-frame responses are checked once more.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      auto url = base::Url::parse(
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      bool allowed = false;
      if (url && (decided_by_guard(*url) || url->href() == "about:srcdoc")) {
        allowed = true;
      } else if (url) {
        allowed = allowed_by_check(*state, *url);
        record_verdict(*url, allowed);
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
      if (url && is_web_scheme(*url) && !allowed_by_check(*state, *url)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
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
      if (auto url = base::Url::parse(address.get())) allowed_by_hook(*state, *url);
    return TRUE;  // the window keeps its page
  }
  // The web view gives up on mail and telephone addresses before the guard
  // is asked; this too is the main frame's own navigation.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
    auto url = base::Url::parse(failed);
    if (url && decided_by_guard(*url) && !is_web_scheme(*url)) allowed_by_hook(*state, *url);
    return TRUE;
  }
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return TRUE;  // a refused navigation shows nothing
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    state->committed_url = uri ? uri : "";
  }
  if (event == WEBKIT_LOAD_FINISHED) state->recoveries = 0;
#if defined(QLN_AUTOMATION_HARNESS)
  if (event == WEBKIT_LOAD_FINISHED && !state->shell->driver_script.empty())
    webkit_web_view_evaluate_javascript(view, state->shell->driver_script.c_str(), -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
#endif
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

void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  std::string text(source);
  webkitgtk::UserScriptPtr script(
      world
          ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr)
          : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

void serve_local(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell::Impl*>(data);
  auto url = base::Url::parse(webkit_uri_scheme_request_get_uri(request));
  if (!url || !context::is_local_page(*url)) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such local page"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  context::ServedAsset served = shell->context.serve(url->path());
  // The stream takes the decoded body over instead of a second copy of it;
  // the body lives only until WebKit has read it.
  auto body = std::make_unique<std::string>(std::move(served.body));
  const auto* bytes_start = body->data();
  const auto size = body->size();
  webkitgtk::GBytesPtr bytes(g_bytes_new_with_free_func(
      bytes_start, size, [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body.release()));
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), served.content_type.c_str());
  webkitgtk::SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  for (const auto& [name, value] : served.headers())
    soup_message_headers_append(headers.get(), name.c_str(), value.c_str());
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::expected<void, base::StartupError> Shell::Impl::build_window(WindowSpec spec) {
  if (windows.contains(spec.label))
    return std::unexpected("a window labelled " + spec.label + " already exists");
  auto state = std::make_unique<WindowState>();
  state->shell = this;
  state->label = spec.label;
  state->hook = std::move(spec.on_navigation);
  state->check = std::move(spec.allows_navigation);

  state->manager.reset(webkit_user_content_manager_new());
  auto* manager = state->manager.get();
  const std::string handler(message_handler);
  const std::string world(relay_world);
  g_signal_connect(manager, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), state.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(),
                                                                         world.c_str());
  add_script(manager, relay_script, world.c_str());
  add_script(manager, page_api_script, nullptr);
  for (const auto& script : spec.main_frame_scripts) add_script(manager, script, nullptr);

  // A widget starts out floating: the window's ownership and ours are both real.
  state->view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "network-session",
                   session.get(), "user-content-manager", manager, nullptr))));
  auto* view = state->view.get();
  if (!view) return std::unexpected("the web view could not be created");
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), state.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   state.get());

  state->window = GTK_WINDOW(gtk_window_new());
  auto* window = state->window;
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, spec.inner_size.width, spec.inner_size.height);
  if (spec.min_inner_size)
    gtk_widget_set_size_request(GTK_WIDGET(view), spec.min_inner_size->width,
                                spec.min_inner_size->height);
  gtk_window_set_child(window, GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), state.get());

  state->first_page = std::string(context::local_origin) + "/" + spec.page;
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
  webkit_web_view_load_uri(raw->view.get(), raw->first_page.c_str());
  return {};
}

// The page a web process names is that of a window until a new process
// takes a page over; then no window has its number yet, and every window
// must allow the address.
bool Shell::Impl::main_frame_allows(guint64 page, const std::string& address) const {
  auto url = base::Url::parse(address);
  if (!url) return false;
  for (const auto& [label, state] : windows)
    if (webkit_web_view_get_page_id(state->view.get()) == page)
      return allowed_by_check(*state, *url);
  bool allowed = !windows.empty();
  for (const auto& [label, state] : windows) allowed = allowed && allowed_by_check(*state, *url);
  return allowed;
}

void Shell::Impl::window_closed(const std::string& label) {
  windows.erase(label);
  if (windows.empty() && loop) g_main_loop_quit(loop.get());
}

std::expected<Shell, base::StartupError> Builder::build(context::AppContext context) {
  if (!gtk_init_check()) return std::unexpected("the display could not be opened");
  auto impl = std::make_unique<Shell::Impl>();
  impl->context = std::move(context);
  impl->setup = std::move(setup_);
  impl->loop.reset(g_main_loop_new(nullptr, FALSE));
  Shell::Impl* raw = impl.get();

  const std::string identifier(impl->context.config.identity.identifier);
  auto app_dir = [identifier](std::optional<std::filesystem::path> base) {
    return base ? std::optional(*base / identifier) : std::nullopt;
  };
  auto& app = *impl->app;
  app.set_folders({[app_dir] { return app_dir(platform::user_data_dir()); },
                   // printer.json beside the store, as on Windows: one folder per till
                   [app_dir] { return app_dir(platform::user_data_dir()); },
                   [app_dir] { return app_dir(platform::user_cache_dir()); }});
  app.set_exit([](int status) { platform::end_process(status); });
  app.set_build_window([raw](WindowSpec spec) { return raw->build_window(std::move(spec)); });

  impl->web_context.reset(webkit_web_context_new());
  // Before any web process starts: the guard and the channel it asks on.
  const auto guard = guard_folder();
  if (!guard) return std::unexpected("the web view's navigation guard is missing");
  auto channel = webkitgtk::GuardChannel::open([raw](guint64 page, const std::string& address) {
    return raw->main_frame_allows(page, address);
  });
  if (!channel) return std::unexpected(channel.error());
  impl->guard = std::move(*channel);
  webkit_web_context_add_path_to_sandbox(impl->web_context.get(), guard->c_str(), TRUE);
  webkit_web_context_add_path_to_sandbox(impl->web_context.get(), impl->guard->folder().c_str(),
                                         FALSE);
  webkit_web_context_set_web_process_extensions_directory(impl->web_context.get(), guard->c_str());
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      impl->web_context.get(), g_variant_new_string(impl->guard->path().c_str()));
  const std::string scheme(context::local_scheme);
  webkit_web_context_register_uri_scheme(impl->web_context.get(), scheme.c_str(), serve_local, raw,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(impl->web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  // The pages' own storage (device record, session, cart) is data; only the
  // HTTP cache may go with the cache folder.
  auto data = app.folders().app_data();
  auto cache = app.folders().app_local();
  if (!data || !cache) return std::unexpected("the web view's data folder could not be found");
  impl->session.reset(
      webkit_network_session_new((*data / "webview").c_str(), (*cache / "webview-cache").c_str()));
  // Without a file the web view keeps cookies in memory only: the hosted
  // app's "Keep me signed in" session would end with every restart.
  webkit_cookie_manager_set_persistent_storage(
      webkit_network_session_get_cookie_manager(impl->session.get()),
      (*data / "webview" / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  for (auto& plugin : plugins_) {
    if (!plugin.init) continue;
    if (auto ready = plugin.init(app); !ready)
      return std::unexpected("plug-in " + plugin.name + " failed: " + ready.error().message);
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

void Shell::run() {
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* impl = static_cast<Impl*>(data);
        if (impl->setup) {
          if (auto done = impl->setup(impl->app); !done)
            fail_fast(
                "Failed to setup app: error encountered during setup hook: " + done.error().message,
                101);
        }
        if (impl->windows.empty()) g_main_loop_quit(impl->loop.get());
        return G_SOURCE_REMOVE;
      },
      impl_.get());
  g_main_loop_run(impl_->loop.get());
  impl_->guard->remove_files();
  std::_Exit(0);
}

}  // namespace quillon::shell
