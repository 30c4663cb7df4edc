// A page's fetch() of the largest compiled-in script: through the program's
// real shell and its local-scheme handler (lookup, brotli decoding, answer),
// against a bare WebKitGTK view whose own scheme answers the same bytes,
// uncompressed and already in memory, with the same content type. Rounds
// alternate between the two in one run; the median of the per-pair ratios
// counts, with its spread.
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
#include "context/assets.hpp"
#include "shell/shell.hpp"
#include "shell_bench_support.hpp"
#include "store/store.hpp"

namespace {

constexpr int rounds_wanted = 15;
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
    page += measure_script("window.round = () => measure().catch(() => -1);");
    page += "</script></body></html>";
    stream =
        g_memory_input_stream_new_from_data(page.data(), static_cast<gssize>(page.size()), nullptr);
    size = static_cast<gint64>(page.size());
    type = "text/html";
  }
  webkit_uri_scheme_request_finish(request, stream, size, type);
  g_object_unref(stream);
}

// The bare view, in a web context of its own that answers the "bare" scheme.
WebKitWebView* bare_view() {
  WebKitWebContext* web_context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(web_context, "bare", serve_bare, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, nullptr));
  g_object_unref(web_context);
  webkit_web_view_load_uri(view, "bare://localhost/bench.html");
  return view;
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

  static quillon::bench::PairedRounds rounds(
      "fetch " + target.path + " (" + std::to_string(g_bytes_get_size(target.plain)) +
          " bytes) through the shell's scheme against a bare scheme serving it uncompressed",
      "ms", rounds_wanted, 2.0, "return await window.round();");
  rounds.remove_at_end(root);
  auto builder = shell::Builder::with_defaults();
  builder
      .command_handler([](shell::CommandCall call) {
        if (quillon::bench::answer_without_network(call)) return true;
        const auto* args = std::get_if<nlohmann::json>(&call.payload);
        if (call.name == "store_set" && args && args->value("key", "") == "serve-result") {
          rounds.shell_round((*args)["value"].get<double>(),
                             [responder = call.responder] { responder.resolve(nullptr); });
          return true;
        }
        return commands::dispatch_command(std::move(call));
      })
      .setup([](std::shared_ptr<shell::AppHandle> app) -> std::expected<void, base::StartupError> {
        quillon::bench::bare_window(bare_view(),
                                    [](WebKitWebView* view) { rounds.bare_ready(view); });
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
