#pragma once
// What the shell benchmarks share: a throw-away home for the program's
// folders, and the set-up step's own work with one extra page script beside
// the connectivity script.

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "context/grants.hpp"
#include "platform/opener.hpp"
#include "shell/command_call.hpp"
#include "shell/shell.hpp"
#include "store/store.hpp"

namespace quillon::bench {

// GTK on a display, or a line saying the bench needs one.
// Under Xvfb there is no GPU: software GL repaints would take the web
// process's thread and the rounds would measure them, so the benches draw with
// cairo unless the environment says otherwise.
inline bool open_display(const char* bench_name) {
  setenv("GSK_RENDERER", "cairo", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  if (gtk_init_check()) return true;
  std::fprintf(stderr, "%s needs a display\n", bench_name);
  return false;
}

// The program's URL opener, as start-up plugs it in.
inline shell::Plugin opener_plugin() {
  return {"opener",
          [](shell::AppHandle& app) -> std::expected<void, base::StartupError> {
            app.manage<platform::UrlOpener>(platform::system_url_opener());
            return {};
          },
          nullptr};
}

// Keeps the launcher on its own page: nothing answers at the hosted address it
// is given, and no update is offered. True when `call` was one of those.
inline bool answer_without_network(const shell::CommandCall& call) {
  if (call.name == "hosted_url") {
    call.responder.resolve("http://127.0.0.1:9");
    return true;
  }
  if (call.name == "check_update") {
    call.responder.resolve(nullptr);
    return true;
  }
  return false;
}

// Points the XDG folders at a new temporary folder and gives it.
inline std::filesystem::path use_temporary_home(const std::string& name) {
  auto root = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  return root;
}

// The set-up step against the development hosted address, plus `script`.
inline std::expected<void, base::StartupError> set_up_with_script(
    std::shared_ptr<shell::AppHandle> app, std::string script) {
  auto hosted = base::Url::parse("http://localhost:3000").value();
  auto store = store::open_store(*app->folders().app_data() / app::store_file_name);
  if (!store) return std::unexpected(store.error().message);
  app->manage(std::make_shared<store::OfflineStore>(std::move(*store)));
  if (auto granted = app->add_capability(context::hosted_app_capability(hosted)); !granted)
    return std::unexpected(granted.error());
  auto spec = app::main_window(app, hosted, app::injected_script(hosted));
  spec.main_frame_scripts.push_back(std::move(script));
  return app->build_window(std::move(spec));
}

// A queued sale as the till keeps it offline: about 2 KB of JSON.
inline const std::string& queued_sale_json() {
  static const std::string text = [] {
    nlohmann::json lines = nlohmann::json::array();
    const char* names[] = {"Paracetamol 500mg x16",       "Amoxicillin 250mg x21",
                           "Vitamin C 1000mg x20",        "Ibuprofen 400mg x24",
                           "Oral rehydration salts",      "Loratadine 10mg x30",
                           "Cough syrup 100ml",           "Zinc 20mg x10",
                           "Artemether/lumefantrine x24", "Chlorhexidine mouthwash"};
    int n = 0;
    for (const char* name : names) {
      lines.push_back({{"productId", "p-" + std::to_string(1000 + n)},
                       {"batchId", "b-" + std::to_string(70 + n)},
                       {"name", name},
                       {"quantity", 1 + n % 3},
                       {"unitPrice", 1250 + 350 * n},
                       {"discount", 0}});
      ++n;
    }
    nlohmann::json sale = {
        {"id", "5f0c3e1a-8d7b-4c1e-9a2f-0b6d7e8f9a10"},
        {"kind", "sale"},
        {"attempts", 0},
        {"createdAt", "2026-12-16T05:31:58.123Z"},
        {"till", {{"branch", "Victoria Island"}, {"terminal", "VI-T2"}, {"cashier", "u-0042"}}},
        {"sale",
         {{"number", "VI-T2-0007"},
          {"lines", lines},
          {"payments", {{{"method", "cash"}, {"amount", 30000}, {"change", 1150}}}},
          {"customer", {{"id", "c-318"}, {"name", "Adaeze Okafor"}, {"phone", "+2348031234567"}}},
          {"total", 28850}}}};
    return sale.dump();
  }();
  return text;
}

// CPU time, in milliseconds, that this process and every process it started
// (web, network) have used so far, over all their threads. Unlike wall time it
// leaves out what other programs on a busy machine take from the same cores.
inline double program_cpu_ms() {
  std::multimap<int, int> children;  // parent -> child
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2)
      children.emplace(parent, std::stoi(name));
  }
  double ns = 0;
  std::vector<int> pending{getpid()};
  while (!pending.empty()) {
    const int pid = pending.back();
    pending.pop_back();
    for (auto [it, end] = children.equal_range(pid); it != end; ++it) pending.push_back(it->second);
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      double runtime = 0;
      if (std::ifstream(task.path() / "schedstat") >> runtime) ns += runtime;
    }
  }
  return ns / 1e6;
}

// Rounds that alternate between the shell's page and a bare web view in one
// run, so load on a busy machine weighs on both alike: shell round, bare
// round, shell round, … The median of the per-pair ratios counts, with its
// spread, for wall time and for the CPU time the program's processes spent
// on each round. No round runs inside another's signal handler: the bare view's
// round is started as a script call whose answer arrives from the main loop.
class PairedRounds {
 public:
  // `bare_round` is the body of an async function on the bare view's page
  // that answers one round's figure.
  PairedRounds(std::string what, std::string unit, int pairs, double goal, std::string bare_round)
      : what_(std::move(what)),
        unit_(std::move(unit)),
        pairs_(pairs),
        goal_(goal),
        bare_round_(std::move(bare_round)) {}

  // The bench's temporary home, removed when the figures are out.
  void remove_at_end(std::filesystem::path home) { home_ = std::move(home); }

  // The bare view, once its page has loaded.
  void bare_ready(WebKitWebView* view) {
    bare_ = view;
    if (waiting_) start_bare();
  }

  // One shell round's figure; `next` starts the shell's next round.
  void shell_round(double figure, std::function<void()> next) {
    if (figure <= 0) fail("a shell round failed");
    shell_.push_back(figure);
    const double now = program_cpu_ms();
    shell_cpu_.push_back(now - mark_);
    mark_ = now;
    next_ = std::move(next);
    waiting_ = true;
    if (bare_) start_bare();
  }

 private:
  [[noreturn]] static void fail(const char* why) {
    std::fprintf(stderr, "bench: %s\n", why);
    std::_Exit(1);
  }

  void start_bare() {
    waiting_ = false;
    webkit_web_view_call_async_javascript_function(
        bare_, bare_round_.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<PairedRounds*>(data);
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), result, nullptr);
          const double figure =
              value && jsc_value_is_number(value) ? jsc_value_to_double(value) : -1;
          if (value) g_object_unref(value);
          self->bare_finished(figure);
        },
        this);
  }

  void bare_finished(double figure) {
    if (figure <= 0) fail("a bare round failed");
    bare_figures_.push_back(figure);
    const double now = program_cpu_ms();
    bare_cpu_.push_back(now - mark_);
    mark_ = now;
    if (static_cast<int>(bare_figures_.size()) < pairs_) return next_();
    report();
    std::error_code ignored;
    if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    std::_Exit(0);
  }

  static double at(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)];
  }

  // Median and spread of the per-pair ratios `ours[i] / theirs[i]`.
  struct Spread {
    double median, low, high, min, max;
  };
  static Spread ratios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> sorted;
    for (std::size_t i = 0; i < theirs.size(); ++i) sorted.push_back(ours[i] / theirs[i]);
    std::sort(sorted.begin(), sorted.end());
    return {at(sorted, 0.5), at(sorted, 0.25), at(sorted, 0.75), sorted.front(), sorted.back()};
  }

  static double median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return at(figures, 0.5);
  }

  void report() const {
    const Spread wall = ratios(shell_, bare_figures_);
    // The first shell round's CPU time includes the page's start.
    const std::vector<double> ours(shell_cpu_.begin() + 1, shell_cpu_.end());
    const std::vector<double> theirs(bare_cpu_.begin() + 1, bare_cpu_.end());
    const Spread cpu = ratios(ours, theirs);
    std::printf(
        "%s: shell %.3f %s, bare %.3f %s (medians); ratio median %.2f, middle half %.2f-%.2f, "
        "range %.2f-%.2f over %d pairs (goal <= %.1f); CPU time per round shell %.1f ms, "
        "bare %.1f ms, ratio median %.2f, middle half %.2f-%.2f, range %.2f-%.2f\n",
        what_.c_str(), median(shell_), unit_.c_str(), median(bare_figures_), unit_.c_str(),
        wall.median, wall.low, wall.high, wall.min, wall.max, pairs_, goal_, median(ours),
        median(theirs), cpu.median, cpu.low, cpu.high, cpu.min, cpu.max);
    std::fflush(stdout);
  }

  std::string what_, unit_;
  int pairs_;
  double goal_;
  std::string bare_round_;
  WebKitWebView* bare_ = nullptr;
  bool waiting_ = false;
  std::vector<double> shell_, bare_figures_, shell_cpu_, bare_cpu_;
  double mark_ = program_cpu_ms();
  std::function<void()> next_;
  std::filesystem::path home_;
};

// A window of its own around a bare web view; `on_loaded` runs once its
// first page has finished loading.
inline WebKitWebView* bare_window(WebKitWebView* view,
                                  std::function<void(WebKitWebView*)> on_loaded) {
  auto* hook = new std::function<void(WebKitWebView*)>(std::move(on_loaded));
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                     auto* loaded = static_cast<std::function<void(WebKitWebView*)>*>(data);
                     if (event != WEBKIT_LOAD_FINISHED || !*loaded) return;
                     auto run = std::exchange(*loaded, nullptr);
                     run(v);
                   }),
                   hook);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));
  // Beside the program's window, not under it: a covered view is throttled.
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface && GDK_IS_X11_SURFACE(surface))
    XMoveWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                gdk_x11_surface_get_xid(surface), 1300, 0);
  return view;
}

}  // namespace quillon::bench
