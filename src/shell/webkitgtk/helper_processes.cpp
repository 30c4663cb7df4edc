#include "shell/webkitgtk/helper_processes.hpp"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace quillon::shell::webkitgtk {

namespace {

constexpr gint64 grace_us = 3'000'000;

// A page's process, sandboxed or not.
bool serves_pages(pid_t child) {
  std::ifstream file("/proc/" + std::to_string(child) + "/comm");
  std::string name;
  std::getline(file, name);
  return name == "bwrap" || name.starts_with("WebKitWebProces");
}

// A child still running in the program's own session: the web view's
// helpers are; an installer started to outlive the program has a session of
// its own, and a zombie has ended (GLib reaps it in its loop).
bool runs_in_session(pid_t child, pid_t session) {
  std::ifstream file("/proc/" + std::to_string(child) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return false;
  std::istringstream fields(stat.substr(name_end + 1));
  char state = 0;
  pid_t parent = 0, group = 0, its_session = 0;
  fields >> state >> parent >> group >> its_session;
  return fields && state != 'Z' && its_session == session;
}

bool helpers_remain(Helpers which) {
  const pid_t session = getsid(0);
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;)
      if (runs_in_session(child, session) && (which == Helpers::all || serves_pages(child)))
        return true;
  }
  return false;
}

}  // namespace

void wait_for_helpers(Helpers which) {
  const gint64 deadline = g_get_monotonic_time() + grace_us;
  while (helpers_remain(which) && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
}

}  // namespace quillon::shell::webkitgtk
