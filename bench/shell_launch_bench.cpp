// Launch to first paint of the launcher page: the program's own start-up
// (context thread, shell, set-up with store, grant and window) against a bare
// WebKitGTK window showing the same compiled-in page. Each side runs as a
// fresh process, alternating; the median ratio counts. Needs a display.

#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "app/startup.hpp"
#include "commands/commands.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "shell/shell.hpp"
#include "shell_bench_support.hpp"
#include "store/store.hpp"

// Without a side argument the program is the parent: main starts its own executable again with
// --bare or --shell, and launch times the child until the first bytes come through a pipe tied to
// its stdout. In the child, run_bare or run_shell opens a window whose injected script calls back
// once the page has painted. That call arrives as a plain script message on the bare side and as a
// store_set command on the shell side, and both end in painted(). The temporary home is set in the
// parent's environment before any spawn, so the children share it.
extern char** environ;

namespace {

// Reports once the first frame with the page's content has been produced.
constexpr const char* paint_probe = R"js(
  addEventListener("DOMContentLoaded", () =>
    requestAnimationFrame(() => requestAnimationFrame(() => __painted())));
)js";

// _Exit flushes no stdio buffers, and stdout is a pipe here and so fully buffered. Without the
// fflush the line would be lost and launch would see end of file instead of a paint.
[[noreturn]] void painted() {
  std::fputs("painted\n", stdout);
  std::fflush(stdout);
  std::_Exit(0);
}

gboolean on_bare_paint(WebKitUserContentManager*, JSCValue*, gpointer) { painted(); }

void serve_bare(WebKitURISchemeRequest* request, gpointer data) {
  auto* context = static_cast<quillon::context::AppContext*>(data);
  auto url = quillon::base::Url::parse(webkit_uri_scheme_request_get_uri(request));
  auto served = context->serve(url ? url->path() : "/");
  // The stream gets its own copy of the body, released with g_free, because it can still be read
  // after `served` is gone.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(g_memdup2(served.body.data(), served.body.size()),
                                          static_cast<gssize>(served.body.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(served.body.size()),
                                   served.content_type.c_str());
  g_object_unref(stream);
}

int run_bare() {
  if (!gtk_init_check()) return 1;
  // Static because serve_bare keeps a raw pointer to it for as long as the main loop runs.
  static auto context =
      quillon::context::build_app_context(quillon::context::compiled_asset_table());
  if (!context) return 1;
  WebKitWebContext* web_context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(web_context, "quillon", serve_bare, &*context, nullptr);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The signal detail and the name registered below must both match messageHandlers.paint in the
  // script. Connecting first leaves no moment when a message could arrive unheard.
  g_signal_connect(manager, "script-message-received::paint", G_CALLBACK(on_bare_paint), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "paint", nullptr);
  std::string probe = std::string(
                          "const __painted = () => window.webkit.messageHandlers.paint."
                          "postMessage(1);") +
                      paint_probe;
  // Injected at document start so that the listener exists before DOMContentLoaded fires, and in
  // the top frame only so that no subframe can report a paint.
  WebKitUserScript* script =
      webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", manager, nullptr));
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "Quillon");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));
  webkit_web_view_load_uri(view, "quillon://localhost/index.html");
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 1;
}

int run_shell() {
  using namespace quillon;
  auto builder = shell::Builder::with_defaults();
  builder.plugin(quillon::bench::opener_plugin())
      .command_handler([](shell::CommandCall call) {
        const auto* args = std::get_if<nlohmann::json>(&call.payload);
        // The mark is caught before dispatch, so it is never stored or answered: painted() ends
        // the process. The key must equal the one in the script below.
        if (call.name == "store_set" && args && args->value("key", "") == "bench-paint") painted();
        if (quillon::bench::answer_without_network(call)) return true;
        return commands::dispatch_command(std::move(call));
      })
      .setup([](std::shared_ptr<shell::AppHandle> app) -> std::expected<void, base::StartupError> {
        return quillon::bench::set_up_with_script(
            app, std::string("const __painted = () => window.quillonShell.invoke('store_set', "
                             "{ part: 'local', key: 'bench-paint', value: 1 });") +
                     paint_probe);
      });
  auto context = app::build_context_on_thread(context::compiled_asset_table());
  if (!context) return 1;
  auto shell = builder.build(std::move(*context));
  if (!shell) return 1;
  shell->run();
}

// Milliseconds from spawning `self --side` to its "painted" line.
double launch(const std::string& self, const char* side) {
  // Gives -1 when the pipe, the spawn or the paint fails, which main tells apart by its sign.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(side), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, read could never report end of file, and a child that
  // died before painting would hang the bench.
  close(pipe_fds[1]);
  if (spawned != 0) return -1;
  char buffer[64];
  // Blocks until the child's first output, whatever it is, so neither side may print to stdout
  // before it paints.
  const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
  const auto end = std::chrono::steady_clock::now();
  close(pipe_fds[0]);
  int status = 0;
  // Reaps the child after the end time is taken, so its exit is not counted and the next launch
  // does not overlap it.
  waitpid(pid, &status, 0);
  if (got <= 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Children branch off before use_temporary_home, which names its folder by process id and would
  // give each of them a new home.
  if (argc > 1 && std::string(argv[1]) == "--bare") return run_bare();
  if (argc > 1 && std::string(argv[1]) == "--shell") return run_shell();
  if (!std::getenv("DISPLAY")) {
    std::fputs("shell_launch_bench needs a display\n", stderr);
    return 1;
  }
  auto root = quillon::bench::use_temporary_home("qln-launch-bench");
  const std::string self = std::filesystem::canonical("/proc/self/exe");
  launch(self, "--bare");  // warm the file cache for both
  launch(self, "--shell");
  std::vector<double> ratios;
  for (int round = 0; round < 7; ++round) {
    const double bare = launch(self, "--bare");
    const double ours = launch(self, "--shell");
    if (bare <= 0 || ours <= 0) {
      std::fputs("a launch did not paint\n", stderr);
      return 1;
    }
    std::printf("  round: shell %.0f ms, bare %.0f ms, ratio %.2f\n", ours, bare, ours / bare);
    ratios.push_back(ours / bare);
  }
  // With seven ratios, index 7 / 2 = 3 is the fourth smallest, with three on either side.
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "launch to first paint, shell / bare WebKitGTK window: median ratio %.2f "
      "(goal <= 1.2)\n",
      ratios[ratios.size() / 2]);
  std::filesystem::remove_all(root);
}
