// Page -> native -> page round trip of `store_get` through the shell's bridge
// (page API, isolated relay, grant check, handler, SQLite, answer on the UI
// thread) against a bare WebKit script-message reply, in the same run.
// Needs a display (run under Xvfb). Prints microseconds per call and the ratio.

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
#include "shell/shell.hpp"
#include "shell_bench_support.hpp"
#include "store/store.hpp"

namespace {

constexpr int calls = 500;  // per round; the best of the rounds counts

const std::string measure = R"js(
  const calls = )js" + std::to_string(calls) +
                            R"js(;
  async function measure(once) {
    for (let i = 0; i < 200; ++i) await once();
    let best = Infinity;
    for (let round = 0; round < 3; ++round) {
      const start = performance.now();
      for (let i = 0; i < calls; ++i) await once();
      best = Math.min(best, (performance.now() - start) * 1000 / calls);
    }
    return best;
  }
)js";

std::vector<double> bare_rounds;
constexpr int rounds_wanted = 7;

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer loop) {
  char* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);
  if (message.starts_with("round:")) {
    bare_rounds.push_back(std::stod(message.substr(6)));
    if (bare_rounds.size() == rounds_wanted) g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return FALSE;
  }
  // The same shape of answer the shell's relay receives.
  JSCValue* answer =
      jsc_value_new_string(jsc_value_get_context(value), R"({"id":1,"ok":true,"value":{"n":1}})");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// The baseline's rounds, measured before the shell starts.
void bare_round_trips() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message),
                   loop);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  GtkWidget* window = gtk_window_new();
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));
  std::string page = "<html><body><script>" + measure + R"js(
    const handler = window.webkit.messageHandlers.bare;
    (async () => {
      for (let round = 0; round < )js" +
                     std::to_string(rounds_wanted) + R"js(; ++round) {
        const us = await measure(() => handler.postMessage(JSON.stringify({ id: 1,
            cmd: "store_get", args: { part: "local", key: "bench" }, url: document.URL }))
          .then((t) => JSON.parse(t)));
        handler.postMessage("round:" + us);
      }
    })();
  </script></body></html>)js";
  webkit_web_view_load_html(view, page.c_str(), "http://bench.localhost/");
  g_main_loop_run(loop);
  gtk_window_destroy(GTK_WINDOW(window));
}

}  // namespace

int main() {
  using namespace quillon;
  if (!quillon::bench::open_display("shell_bridge_bench")) return 1;
  auto root = quillon::bench::use_temporary_home("qln-bridge-bench");

  bare_round_trips();

  auto context = app::build_context_on_thread(context::compiled_asset_table());
  if (!context) return 1;
  auto builder = shell::Builder::with_defaults();
  builder
      .command_handler([root](shell::CommandCall call) {
        if (quillon::bench::answer_without_network(call)) return true;
        const auto* args = std::get_if<nlohmann::json>(&call.payload);
        if (call.name == "store_set" && args && args->value("key", "") == "bench-result") {
          static std::vector<double> ours;
          ours.push_back((*args)["value"].get<double>());
          call.responder.resolve(nullptr);
          if (ours.size() < rounds_wanted) return true;
          auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
          };
          const double shell_us = median(ours);
          const double bare_us = median(bare_rounds);
          std::printf(
              "store_get round trip: shell %.1f us, bare WebKit reply %.1f us (medians of %d "
              "rounds), ratio %.2f (goal <= 1.3)\n",
              shell_us, bare_us, rounds_wanted, shell_us / bare_us);
          std::fflush(stdout);
          std::filesystem::remove_all(root);
          std::_Exit(0);
        }
        return commands::dispatch_command(std::move(call));
      })
      .setup([](std::shared_ptr<shell::AppHandle> app) -> std::expected<void, std::string> {
        return quillon::bench::set_up_with_script(app, measure + R"js(
          addEventListener("DOMContentLoaded", async () => {
            const shell = window.quillonShell;
            await shell.invoke("store_set", { part: "local", key: "bench", value: { n: 1 } });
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
