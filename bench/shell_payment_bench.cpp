// An offline cash sale in the program's window: "Take" pressed on /pos/pay
// until the receipt page shows "Payment Received", against a plain document
// load of the launcher page in the same window and run. Paired rounds in
// alternating order; prints the median of the per-round ratios with its
// spread. Needs a display and no network (bench/run-shell-payment-bench).

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.hpp"
#include "commands/commands.hpp"
#include "shell/shell.hpp"
#include "shell_bench_support.hpp"

namespace {

using clock_type = std::chrono::steady_clock;
using nlohmann::json;

constexpr int warmup_rounds = 2;
constexpr int measured_rounds = 15;
constexpr auto stall_limit = std::chrono::seconds(120);

// In every document of the window: says where the page stands once it shows
// it (two frames after it is in the document) and does the step the bench
// answers with. Marks go through the page API, as the pages' own calls do.
constexpr const char* probe = R"js(
(() => {
  const TAKE = "Take \u20a61,500.00";
  const CASH = "\u20a62,000";
  const mark = (what) =>
    window.quillonShell.invoke("store_set", { part: "local", key: "bench-mark", value: what });
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const until = (test) =>
    new Promise((resolve) => {
      if (test()) return resolve();
      const seen = new MutationObserver(() => {
        if (!test()) return;
        seen.disconnect();
        resolve();
      });
      seen.observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
    });
  const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
  const usable = (text) => () => { const b = button(text); return !!b && !b.disabled; };

  async function act(step) {
    if (!step) return;
    if (step.launch) {
      await mark("launch");
      location.assign("/");
    } else if (step.press) {
      await mark("press");
      button(TAKE).click();
    } else if (step.prepare) {
      for (const [key, value] of Object.entries(step.prepare.localStorage)) localStorage.setItem(key, value);
      for (const [part, key, value] of step.prepare.store)
        await window.quillonShell.invoke("store_set", { part, key, value });
      location.assign("/pos/pay");
    }
  }

  addEventListener("DOMContentLoaded", async () => {
    const path = location.pathname.replace(/\/index\.html$/, "/");
    let report;
    if (path === "/") {
      await frames();
      report = "launcher-shown";
    } else if (path.startsWith("/pos/offline-receipt")) {
      await until(() => document.querySelector("h1")?.textContent === "Payment Received");
      await frames();
      report = "receipt-shown";
    } else if (path.startsWith("/pos/pay")) {
      await until(usable(CASH));
      button(CASH).click();
      await until(usable(TAKE));
      await frames();
      report = "pay-ready";
    } else {
      return;
    }
    // and how much of that the document took from its own navigation start
    await act(await mark(`${report}:${performance.now()}`));
  });
})();
)js";

struct Pair {
  double launcher_ms;
  double sale_ms;
  double receipt_document_ms;
};

struct Rounds {
  json prepare;  // the till's web storage and store entries before the sale
  int round = 0;
  std::optional<double> launcher_ms;
  std::optional<double> sale_ms;
  double receipt_document_ms = 0;
  std::string started;
  clock_type::time_point start;
  clock_type::time_point last_mark = clock_type::now();
  std::vector<Pair> pairs;
  std::filesystem::path home;
};

Rounds rounds;

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double at = (values.size() - 1) * q;
  const auto low = static_cast<std::size_t>(at);
  const auto high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - low);
}

[[noreturn]] void report_and_exit() {
  std::vector<double> ratios, launcher, sale, receipt_document;
  for (const auto& pair : rounds.pairs) {
    ratios.push_back(pair.sale_ms / pair.launcher_ms);
    launcher.push_back(pair.launcher_ms);
    sale.push_back(pair.sale_ms);
    receipt_document.push_back(pair.receipt_document_ms);
  }
  std::printf(
      "offline cash sale, Take pressed -> receipt shown, against a launcher page load: "
      "median ratio %.2f (quartiles %.2f-%.2f, range %.2f-%.2f, %zu pairs; medians %.0f ms "
      "against %.0f ms, of which the receipt document from its navigation start %.0f ms; "
      "goal <= 3)\n",
      quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(ratios, 0),
      quantile(ratios, 1), ratios.size(), quantile(sale, 0.5), quantile(launcher, 0.5),
      quantile(receipt_document, 0.5));
  std::fflush(stdout);
  std::filesystem::remove_all(rounds.home);
  std::_Exit(0);
}

double elapsed_ms(clock_type::time_point now) {
  return std::chrono::duration<double, std::milli>(now - rounds.start).count();
}

// Closes the round once both sides are measured.
void close_round_when_done() {
  if (!rounds.launcher_ms || !rounds.sale_ms) return;
  if (rounds.round >= warmup_rounds) {
    rounds.pairs.push_back({*rounds.launcher_ms, *rounds.sale_ms, rounds.receipt_document_ms});
    std::printf(
        "  round %d: sale %.0f ms (receipt document %.0f ms), launcher load %.0f ms, ratio %.2f\n",
        rounds.round - warmup_rounds + 1, *rounds.sale_ms, rounds.receipt_document_ms,
        *rounds.launcher_ms, *rounds.sale_ms / *rounds.launcher_ms);
    std::fflush(stdout);
  }
  rounds.launcher_ms.reset();
  rounds.sale_ms.reset();
  ++rounds.round;
  if (rounds.round == warmup_rounds + measured_rounds) report_and_exit();
}

// The next step for the page that reports `text` ("name" or "name:document ms");
// null when there is none.
json on_mark(const std::string& text) {
  const auto now = clock_type::now();
  const auto colon = text.find(':');
  const std::string mark = text.substr(0, colon);
  const double document_ms = colon == std::string::npos ? 0 : std::atof(text.c_str() + colon + 1);
  rounds.last_mark = now;
  if (mark == "launch" || mark == "press") {
    rounds.started = mark;
    rounds.start = now;
    return nullptr;
  }
  const auto prepare = json{{"prepare", rounds.prepare}};
  if (mark == "launcher-shown") {
    if (rounds.started == "launch") rounds.launcher_ms = elapsed_ms(now);
    rounds.started.clear();
    close_round_when_done();
    return prepare;
  }
  if (mark == "receipt-shown") {
    if (rounds.started == "press") {
      rounds.sale_ms = elapsed_ms(now);
      rounds.receipt_document_ms = document_ms;
    }
    rounds.started.clear();
    close_round_when_done();
    // A round that began with the sale measures the launcher next, from here.
    return rounds.sale_ms && !rounds.launcher_ms ? json{{"launch", true}} : prepare;
  }
  if (mark == "pay-ready") {
    // Even rounds measure the launcher first, odd rounds the sale first.
    const bool launcher_first = rounds.round % 2 == 0;
    if (!rounds.launcher_ms && (launcher_first || rounds.sale_ms)) return json{{"launch", true}};
    return json{{"press", true}};
  }
  return nullptr;
}

// The worked example's web storage and store entries, as the page seeds them.
std::optional<json> read_example() {
  std::ifstream file(QLN_TILL_EXAMPLE);
  if (!file) return std::nullopt;
  const auto example = json::parse(file, nullptr, false);
  if (example.is_discarded()) return std::nullopt;
  json store = json::array();
  for (const auto& [part, entries] : example["store"].items())
    for (const auto& [key, value] : entries.items()) store.push_back({part, key, value});
  return json{{"localStorage", example["localStorage"]}, {"store", store}};
}

}  // namespace

int main() {
  using namespace quillon;
  if (!quillon::bench::open_display("shell_payment_bench")) return 1;
  auto example = read_example();
  if (!example) {
    std::fputs("shell_payment_bench: the worked example could not be read\n", stderr);
    return 1;
  }
  rounds.prepare = std::move(*example);
  rounds.home = quillon::bench::use_temporary_home("qln-payment-bench");

  g_timeout_add_seconds(
      10,
      [](gpointer) -> gboolean {
        if (clock_type::now() - rounds.last_mark < stall_limit) return G_SOURCE_CONTINUE;
        std::fprintf(stderr, "shell_payment_bench: no progress in round %d\n", rounds.round);
        std::filesystem::remove_all(rounds.home);
        std::_Exit(1);
      },
      nullptr);

  auto builder = shell::Builder::with_defaults();
  builder.plugin(quillon::bench::opener_plugin())
      .command_handler([](shell::CommandCall call) {
        const auto* args = std::get_if<json>(&call.payload);
        if (call.name == "store_set" && args && args->value("key", "") == "bench-mark") {
          call.responder.resolve(on_mark(args->value("value", "")));
          return true;
        }
        if (quillon::bench::answer_without_network(call)) return true;
        return commands::dispatch_command(std::move(call));
      })
      .setup([](std::shared_ptr<shell::AppHandle> app) -> std::expected<void, base::StartupError> {
        return quillon::bench::set_up_with_script(app, probe);
      });
  auto context = app::build_context_on_thread(context::compiled_asset_table());
  if (!context) return 1;
  auto shell = builder.build(std::move(*context));
  if (!shell) return 1;
  shell->run();
}
