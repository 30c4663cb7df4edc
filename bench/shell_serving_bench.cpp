// A page's fetch() of the largest compiled-in script: through the program's
// real shell and its local-scheme handler (lookup, brotli decoding, answer),
// against a bare WebKitGTK view whose own scheme answers the same bytes,
// uncompressed and already in memory, with the same content type. Rounds
// alternate between the two in one run; the best round of each counts.
// Needs a display (run under Xvfb). Prints milliseconds per fetch and the ratio.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "app/startup.hpp"
#include "commands/commands.hpp"
#include "context/context.hpp"
#include "shell/shell.hpp"
#include "shell_bench_support.hpp"
#include "store/store.hpp"

namespace {

constexpr int rounds = 7;
constexpr int fetches = 100;  // per measured pass; the best of three passes counts

// The script asset both sides serve, found once by its decoded size.
struct Target {
  std::string path;
  std::string content_type;
  GBytes* plain = nullptr;  // the uncompressed bytes the bare side answers with
};
Target target;

// `measure()` -> best milliseconds per fetch of the target; a short body fails.
constexpr const char* measure_body = R"js(
  async function once(url) {
    const response = await fetch(url, { cache: "no-store" });
    const body = await response.arrayBuffer();
    if (!response.ok || body.byteLength !== expected) throw new Error("short body");
  }
  async function measure() {
    for (let i = 0; i < 20; ++i) await once(url);
    let best = Infinity;
    for (let pass = 0; pass < 3; ++pass) {
      const start = performance.now();
      for (let i = 0; i < fetches; ++i) await once(url);
      best = Math.min(best, (performance.now() - start) / fetches);
    }
    return best;
  }
)js";

// Wrapped in a function of its own, so no name meets the page's scripts.
std::string measure_script(std::string_view then) {
  std::string script = "(() => { const url = \"" + target.path + "\";";
  script += "const expected = " + std::to_string(g_bytes_get_size(target.plain)) + ";";
  script += "const fetches = " + std::to_string(fetches) + ";";
  return script + measure_body + std::string(then) + "})();";
}

double bare_result = 0;

void serve_bare(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  GInputStream* stream = nullptr;
  gint64 size = 0;
  const char* type = nullptr;
  static std::string page;
  if (path == target.path) {
    stream = g_memory_input_stream_new_from_bytes(target.plain);
    size = static_cast<gint64>(g_bytes_get_size(target.plain));
    type = target.content_type.c_str();
  } else {
    page = "<!doctype html><html><body><script>";
    page += measure_script(R"js(
      const handler = window.webkit.messageHandlers.bare;
      measure().then((ms) => handler.postMessage("done:" + ms),
                     (e) => handler.postMessage("fail:" + e));
    )js");
    page += "</script></body></html>";
    stream =
        g_memory_input_stream_new_from_data(page.data(), static_cast<gssize>(page.size()), nullptr);
    size = static_cast<gint64>(page.size());
    type = "text/html";
  }
  webkit_uri_scheme_request_finish(request, stream, size, type);
  g_object_unref(stream);
}

void on_bare_message(WebKitUserContentManager*, JSCValue* value, gpointer loop) {
  char* text = jsc_value_to_string(value);
  const std::string message(text);
  g_free(text);
  bare_result = message.starts_with("done:") ? std::stod(message.substr(5)) : -1;
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

// One round in a fresh bare view of a web context of its own.
double bare_round() {
  static WebKitWebContext* web_context = [] {
    WebKitWebContext* created = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(created, "bare", serve_bare, nullptr, nullptr);
    auto* security = webkit_web_context_get_security_manager(created);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
    return created;
  }();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-received::bare", G_CALLBACK(on_bare_message), loop);
  webkit_user_content_manager_register_script_message_handler(manager, "bare", nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));
  webkit_web_view_load_uri(view, "bare://localhost/bench.html");
  g_main_loop_run(loop);
  gtk_window_destroy(GTK_WINDOW(window));
  g_main_loop_unref(loop);
  return bare_result;
}

}  // namespace

int main() {
  using namespace quillon;
  if (!quillon::bench::open_display("shell_serving_bench")) return 1;
  auto root = quillon::bench::use_temporary_home("qln-serving-bench");

  auto context = app::build_context_on_thread(context::compiled_asset_table());
  if (!context) return 1;
  std::string plain;
  for (const context::AssetEntry& entry : context->assets.list()) {
    if (!entry.path.ends_with(".js")) continue;
    auto body = context->assets.get(entry.path);
    if (body && body->size() > plain.size()) {
      target.path = std::string(entry.path);
      plain = std::move(*body);
    }
  }
  if (target.path.empty()) {
    std::fputs("shell_serving_bench: the table holds no script\n", stderr);
    return 1;
  }
  target.content_type = context->serve(target.path).content_type;
  target.plain = g_bytes_new(plain.data(), plain.size());

  auto builder = shell::Builder::with_defaults();
  builder
      .command_handler([root](shell::CommandCall call) {
        if (quillon::bench::answer_without_network(call)) return true;
        const auto* args = std::get_if<nlohmann::json>(&call.payload);
        if (call.name == "store_set" && args && args->value("key", "") == "serve-result") {
          // Each shell round is followed by a bare one, so load on a busy
          // machine weighs on both sides alike.
          static std::vector<std::pair<double, double>> results;
          const double ours = (*args)["value"].get<double>();
          const double theirs = bare_round();
          call.responder.resolve(nullptr);
          if (ours <= 0 || theirs <= 0) {
            std::fputs("shell_serving_bench: a fetch failed\n", stderr);
            std::_Exit(1);
          }
          results.emplace_back(ours, theirs);
          if (results.size() < rounds) return true;
          double best_ours = 1e9, best_theirs = 1e9;
          for (auto [a, b] : results) {
            std::printf("  round: shell %.3f ms, bare %.3f ms, ratio %.2f\n", a, b, a / b);
            best_ours = std::min(best_ours, a);
            best_theirs = std::min(best_theirs, b);
          }
          std::printf(
              "fetch %s (%zu bytes) through the shell's scheme %.3f ms / bare WebKitGTK scheme "
              "serving it uncompressed %.3f ms = %.2f (goal <= 2)\n",
              target.path.c_str(), g_bytes_get_size(target.plain), best_ours, best_theirs,
              best_ours / best_theirs);
          std::fflush(stdout);
          std::filesystem::remove_all(root);
          std::_Exit(0);
        }
        return commands::dispatch_command(std::move(call));
      })
      .setup([](std::shared_ptr<shell::AppHandle> app) -> std::expected<void, std::string> {
        return quillon::bench::set_up_with_script(app, measure_script(R"js(
          addEventListener("DOMContentLoaded", async () => {
            const shell = window.quillonShell;
            for (;;) {
              const ms = await measure().catch(() => -1);
              await shell.invoke("store_set", { part: "local", key: "serve-result", value: ms });
            }
          });
        )js"));
      });
  auto shell = builder.build(std::move(*context));
  if (!shell) return 1;
  shell->run();
}
