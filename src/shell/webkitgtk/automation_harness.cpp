// The test harness: only the automation build has it.

#include <glib-unix.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/webkitgtk/harness.hpp"

namespace quillon::shell::webkitgtk {

std::expected<void, base::StartupError> start_harness(Shell::Impl& shell) {
  // The window tests wait for each verdict instead of guessing how long it takes.
  if (const char* log = std::getenv("QLN_TEST_NAVIGATION_LOG"); log && *log)
    shell.harness.verdict = [path = std::string(log)](const base::Url& url, bool allowed) {
      std::ofstream(path, std::ios::app)
          << (allowed ? "allowed " : "refused ") << url.href() << '\n';
    };
  if (const char* driver = std::getenv("QLN_TEST_DRIVER"); driver && *driver) {
    std::ifstream file(driver);
    std::stringstream text;
    text << file.rdbuf();
    if (auto script = text.str(); !script.empty())
      shell.harness.page_loaded = [script = std::move(script)](WebKitWebView* view) {
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
      };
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
      &shell);
  return {};
}

}  // namespace quillon::shell::webkitgtk
