#include "shell/webkitgtk/helper_processes.hpp"

#include <glib.h>
#include <sys/wait.h>

namespace quillon::shell::webkitgtk {

namespace {

constexpr gint64 grace_us = 3'000'000;

// GLib reaps the children it started, in its own loop: WNOWAIT only looks.
bool children_remain() {
  siginfo_t child{};
  return waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) == 0;
}

}  // namespace

void end_helper_processes() {
  const gint64 deadline = g_get_monotonic_time() + grace_us;
  while (children_remain() && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
}

}  // namespace quillon::shell::webkitgtk
