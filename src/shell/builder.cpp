/*
 * Collects the shell's parts through chained calls, where plug-ins accumulate in order and a
 * second handler or set-up step replaces the first, and provides the immediate exit for start-up
 * failures.
 */
#include <cstdio>
#include <cstdlib>

#include "shell/shell.hpp"

namespace quillon::shell {

Builder Builder::with_defaults() { return Builder(); }

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

void fail_fast(const std::string& report, int status) {
  std::fputs((report + "\n").c_str(), stderr);
  std::fflush(stderr);
  // Skips destructors and atexit handlers, so any clean-up has to happen before the call.
  std::_Exit(status);
}

}  // namespace quillon::shell
