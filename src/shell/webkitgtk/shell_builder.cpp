// The shell on WebKitGTK 6.0 and GTK 4: builds the shell (web context, local
// scheme, navigation guard, storage) and its windows, and runs the event loop.

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "context/app_context.hpp"
#include "context/grants.hpp"
#include "platform/icon.hpp"
#include "shell/backend.hpp"
#include "shell/page_scripts.hpp"
#include "shell/webkitgtk/harness.hpp"
#include "shell/webkitgtk/helper_processes.hpp"
#include "shell/webkitgtk/local_scheme.hpp"
#include "shell/webkitgtk/navigation_hooks.hpp"
#include "shell/webkitgtk/page_callbacks.hpp"
#include "shell/webkitgtk/shell_state.hpp"

namespace quillon::shell {

namespace {

using webkitgtk::WindowState;

constexpr const char* guard_library = "libquillon-navigation-guard.so";

// Next to the program when installed, else where the build put it.
std::optional<std::filesystem::path> guard_module() {
  // If the program's own path cannot be read, `error` is still set on the first round and skips
  // that folder, which would otherwise be a relative one. It is cleared for the second round, so
  // the build's folder is still tried.
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  for (const auto& folder : {program.parent_path() / "webkit-extensions",
                             std::filesystem::path(QLN_WEBKIT_EXTENSION_DIR)}) {
    if (!error && std::filesystem::is_regular_file(folder / guard_library, error))
      return folder / guard_library;
    error.clear();
  }
  return std::nullopt;
}

// A null `world` puts the script among the page's own scripts, a name puts it in a separate world
// that page scripts cannot reach into. Either way it runs in the top frame only, before the
// document's own scripts.
void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  // A string_view need not end in a zero, which WebKit's C functions rely on.
  std::string text(source);
  webkitgtk::UserScriptPtr script(
      world
          ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr)
          : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  // The manager keeps a reference of its own; ours ends with `script`.
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

// Builds the window around one WindowState, whose address is the data of most signals here. It is
// on the heap for that reason, and moving its unique_ptr into `windows` leaves the address as it
// was. An error return comes before the map is touched, so a failed build leaves no entry behind.
std::expected<void, base::StartupError> Shell::Impl::build_window(WindowSpec spec) {
  using namespace webkitgtk;
  if (windows.contains(spec.label))
    return std::unexpected("a window labelled " + spec.label + " already exists");
  auto state = std::make_unique<WindowState>();
  state->shell = this;
  state->label = spec.label;
  state->hook = std::move(spec.on_navigation);

  // The manager comes first because a web view accepts one only while it is being constructed; the
  // same goes for its context and its network session.
  state->manager.reset(webkit_user_content_manager_new());
  auto* manager = state->manager.get();
  const std::string handler(message_handler);
  const std::string world(relay_world);
  // Connected before the handler is registered, so that no message can arrive unheard. The part
  // after "::" limits the signal to this one handler.
  g_signal_connect(manager, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), state.get());
  // Registered in the relay's world alone: scripts in the page's own world do not find this
  // handler and cannot post to it directly.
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
  // Offline every page is a document of its own: a back-forward cache would
  // keep the last few whole (their scripts, their data) for a Back that the
  // till never takes.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view), FALSE);
  // All of these are connected before the load at the end, so the first page already passes
  // through them.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), state.get());
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   state.get());

  // GTK owns a toplevel window until it is destroyed, so the state keeps a plain pointer and no
  // reference.
  state->window = GTK_WINDOW(gtk_window_new());
  auto* window = state->window;
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, spec.inner_size.width, spec.inner_size.height);
  // The minimum is set on the view, not on the window, so that the title bar does not count
  // towards it.
  if (spec.min_inner_size)
    gtk_widget_set_size_request(GTK_WIDGET(view), spec.min_inner_size->width,
                                spec.min_inner_size->height);
  gtk_window_set_child(window, GTK_WIDGET(view));
  // Closing the window ends its state: the handler calls window_closed, which erases it from the
  // map.
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), state.get());

  state->first_page = std::string(context::local_origin) + "/" + spec.page;
  // Taken before the move, after which `state` is null.
  WindowState* raw = state.get();
  windows.emplace(spec.label, std::move(state));
  // Stays true after the last window has closed, when run() asks whether there were pages to wait
  // for.
  windows_built = true;
  gtk_window_present(raw->window);
  if (const auto& icon = context.default_icon) {
    // A window has no surface until it is realized, which presenting it brings about; the icon
    // therefore comes after. On a Wayland display the surface is not an X11 one and no icon is set
    // here.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(raw->window));
    if (surface && GDK_IS_X11_SURFACE(surface))
      platform::set_x11_window_icon(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                                    gdk_x11_surface_get_xid(surface), icon->width, icon->height,
                                    icon->rgba);
  }
  // Loading comes last, with the state in the map: main_frame_allows looks there for the page and
  // refuses every address while the map is empty.
  webkit_web_view_load_uri(raw->view.get(), raw->first_page.c_str());
  return {};
}

// on_window_destroy passes the label kept inside the very state that is erased here, so `label`
// must not be read after the erase. With two windows open, closing one leaves the loop running;
// closing the other ends it.
void Shell::Impl::window_closed(const std::string& label) {
  windows.erase(label);
  if (windows.empty() && loop) g_main_loop_quit(loop.get());
}

// Puts the shell together without opening a window: windows come from the setup step in run(). The
// first step that fails returns its message and the half-built Impl is destroyed. The setup,
// handler and plugins are moved out of the builder, so a builder serves for one shell.
std::expected<Shell, base::StartupError> Builder::build(context::AppContext context) {
  // Unlike gtk_init, this returns when there is no display, so the failure can be reported.
  if (!gtk_init_check()) return std::unexpected("the display could not be opened");
  auto impl = std::make_unique<Shell::Impl>();
  impl->context = std::move(context);
  impl->setup = std::move(setup_);
  impl->loop.reset(g_main_loop_new(nullptr, FALSE));
  // The callbacks below keep this pointer. It stays valid as the Impl passes into the Shell and as
  // the Shell is moved, since only the unique_ptr changes hands.
  Shell::Impl* raw = impl.get();

  auto& app = *impl->app;
  fill_in_handle(app, impl->context.config.identity.identifier);
  app.set_build_window([raw](WindowSpec spec) { return raw->build_window(std::move(spec)); });

  impl->web_context.reset(webkit_web_context_new());
  // Before any web process starts: the guard and the channel it asks on.
  const auto guard = guard_module();
  if (!guard) return std::unexpected("the web view's navigation guard is missing");
  auto channel = webkitgtk::GuardChannel::open(
      [raw](guint64 page, const std::string& address) {
        return raw->main_frame_allows(page, address);
      },
      [raw](guint64 page) { raw->guarded_pages.insert(page); }, *guard);
  if (!channel) return std::unexpected(channel.error());
  impl->guard = std::move(*channel);
  app.set_clean_up_before_exit([raw] { raw->clean_up(); });
  app.set_undo_clean_up([raw] { raw->undo_clean_up(); });
  // The link in the module folder leads to the real file, so the sandbox needs that file's folder
  // as well as the link's. Both are read only; the socket's folder is writable, because connecting
  // to a Unix socket takes write permission on it.
  webkit_web_context_add_path_to_sandbox(impl->web_context.get(), guard->parent_path().c_str(),
                                         TRUE);
  webkit_web_context_add_path_to_sandbox(impl->web_context.get(),
                                         impl->guard->module_folder().c_str(), TRUE);
  webkit_web_context_add_path_to_sandbox(impl->web_context.get(),
                                         impl->guard->socket_folder().c_str(), FALSE);
  webkit_web_context_set_web_process_extensions_directory(impl->web_context.get(),
                                                          impl->guard->module_folder().c_str());
  // Hands the socket's path to the extension when a web process loads it. The new variant is
  // floating, so there is no reference of ours to drop.
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      impl->web_context.get(), g_variant_new_string(impl->guard->path().c_str()));
  const std::string scheme(context::local_scheme);
  // No destroy function is given: the context only borrows the shell.
  webkit_web_context_register_uri_scheme(impl->web_context.get(), scheme.c_str(),
                                         webkitgtk::serve_local, raw, nullptr);
  auto* security = webkit_web_context_get_security_manager(impl->web_context.get());
  // Secure keeps local content from counting as mixed content in an https page; CORS-enabled lets
  // cross-origin requests to the scheme be made under the CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  // The pages' own storage (device record, session, cart) is data; only the
  // HTTP cache may go with the cache folder.
  auto data = app.folders().app_data();
  auto cache = app.folders().app_local();
  if (!data || !cache) return std::unexpected("the web view's data folder could not be found");
  impl->session.reset(
      webkit_network_session_new((*data / "webview").c_str(), (*cache / "webview-cache").c_str()));
  g_signal_connect(impl->session.get(), "download-started",
                   G_CALLBACK(webkitgtk::on_download_started), nullptr);
  // Without a file the web view keeps cookies in memory only: the hosted
  // app's "Keep me signed in" session would end with every restart.
  webkit_cookie_manager_set_persistent_storage(
      webkit_network_session_get_cookie_manager(impl->session.get()),
      (*data / "webview" / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  auto bridge =
      start_bridge(impl->app, impl->context.authority, std::move(handler_), std::move(plugins_));
  if (!bridge) return std::unexpected(bridge.error());
  impl->bridge = std::move(*bridge);

  if (auto harness = webkitgtk::start_harness(*impl); !harness)
    return std::unexpected(harness.error());
  return Shell(std::move(impl));
}

// These are defined here, where Impl is a complete type, as the unique_ptr needs in order to
// delete it.
Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell& Shell::operator=(Shell&&) noexcept = default;
Shell::~Shell() = default;

void Shell::run() {
  // Setup waits for the running loop: a quit issued before g_main_loop_run has no effect, so a
  // setup that opens no window would otherwise leave the program running with nothing to show.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* impl = static_cast<Impl*>(data);
        run_setup_step(impl->setup, impl->app);
        if (impl->windows.empty()) g_main_loop_quit(impl->loop.get());
        return G_SOURCE_REMOVE;
      },
      impl_.get());
  g_main_loop_run(impl_->loop.get());
  impl_->clean_up();
  // The helpers end with what started them: the pages' first, so that none
  // is left loading without its network process. A start that failed before
  // any window has no page to wait for, and ends at once with its report.
  if (impl_->windows_built) {
    // Each wait gives up after three seconds, so the two together hold up the exit by about six at
    // most.
    impl_->web_context.reset();
    webkitgtk::wait_for_helpers(webkitgtk::Helpers::pages);
    impl_->session.reset();
    webkitgtk::wait_for_helpers(webkitgtk::Helpers::all);
  }
  // Ends the process with status 0 without running destructors or exit handlers, so run() does not
  // return and whatever must be released has to be released above.
  std::_Exit(0);
}

}  // namespace quillon::shell
