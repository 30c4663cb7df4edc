// Page -> native -> page round trip of `store_get` through the shell's bridge
// (page API, isolated relay, grant check, handler, SQLite, answer on the UI
// thread) against a bare WebKit script-message reply carrying the same record,
// a queued sale of about 2 KB. Rounds alternate between the two in one run;
// the median of the per-pair ratios counts, with its spread.
// Needs a display (run under Xvfb). Prints microseconds per call and the ratios,
// and the same for the CPU time the program's processes spend on each round.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.hpp"
#include "commands/commands.hpp"
#include "context/assets.hpp"
#include "shell/shell.hpp"
#include "shell_bench_support.hpp"

namespace {

constexpr int calls = 300;  // per round, after as many again to warm up
constexpr int pairs = 21;

// `measure(once)` -> microseconds per call of `once` over one round.
const std::string measure = R"js(
  const calls = )js" + std::to_string(calls) +
                            R"js(;
  async function measure(once) {
    for (let i = 0; i < calls; ++i) await once();
    const start = performance.now();
    for (let i = 0; i < calls; ++i) await once();
    return (performance.now() - start) * 1000 / calls;
  }
)js";

std::string bare_answer;  // {"id":1,"ok":true,"value":<the sale>}, as the relay gets it

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), bare_answer.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* bare_view() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  // The same call text the relay posts, and the same parse of the answer the page API makes.
  const std::string page = "<html><body><script>" + measure + R"js(
    const handler = window.webkit.messageHandlers.bare;
    window.round = () => measure(() => handler.postMessage(document.URL + "\n" + JSON.stringify({ id: 1,
        cmd: "store_get", args: { part: "local", key: "bench" } }))
      .then((t) => JSON.parse(t).value));
  </script></body></html>)js";
  webkit_web_view_load_html(view, page.c_str(), "http://bench.localhost/");
  return view;
}

}  // namespace

int main() {
  using namespace quillon;
  if (!quillon::bench::open_display("shell_bridge_bench")) return 1;
  auto root = quillon::bench::use_temporary_home("qln-bridge-bench");
  bare_answer =
      std::string(R"({"id":1,"ok":true,"value":)") + quillon::bench::queued_sale_json() + "}";
  static quillon::bench::PairedRounds rounds("store_get round trip", "us", pairs, 1.3,
                                             "return await window.round();");
  rounds.remove_at_end(root);

  auto context = app::build_context_on_thread(context::compiled_asset_table());
  if (!context) return 1;
  auto builder = shell::Builder::with_defaults();
  builder
      .command_handler([](shell::CommandCall call) {
        if (quillon::bench::answer_without_network(call)) return true;
        const auto* args = std::get_if<nlohmann::json>(&call.payload);
        if (call.name == "store_set" && args && args->value("key", "") == "bench-result") {
          rounds.shell_round((*args)["value"].get<double>(),
                             [responder = call.responder] { responder.resolve(nullptr); });
          return true;
        }
        return commands::dispatch_command(std::move(call));
      })
      .setup([](std::shared_ptr<shell::AppHandle> app) -> std::expected<void, base::StartupError> {
        quillon::bench::bare_window(bare_view(),
                                    [](WebKitWebView* view) { rounds.bare_ready(view); });
        return quillon::bench::set_up_with_script(app, measure + R"js(
          addEventListener("DOMContentLoaded", async () => {
            const shell = window.quillonShell;
            await shell.invoke("store_set", { part: "local", key: "bench", value: )js" +
                                                           quillon::bench::queued_sale_json() +
                                                           R"js( });
            for (;;) {
              const us = await measure(() => shell.invoke("store_get", { part: "local", key: "bench" }));
              await shell.invoke("store_set", { part: "local", key: "bench-result", value: us });
            }
          });
        )js");
      });
  auto shell = builder.build(std::move(*context));
  if (!shell) return 1;
  shell->run();
}
