#pragma once
// The web-view application shell: a builder that takes plug-ins, the command
// handler and a one-shot set-up step, builds the shell from the compiled-in
// context, and runs its event loop. One window per label, each with one web
// view showing local pages (served from the context's assets) or the hosted
// app; pages reach commands through the bridge, behind the command authority.
// Nothing here names the web view; the backend lives beside this header.
// A backend defines `Builder::build`, `Shell::Impl` and `Shell`'s members
// (backend.hpp says what else it provides).

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "shell/app_handle.hpp"
#include "shell/command_call.hpp"
#include "shell/window.hpp"

namespace quillon::shell {

// Answers true when it handled the call (answering it through the responder),
// false when it has no command of that name.
using CommandHandler = std::function<bool(CommandCall)>;

// Runs once when the event loop is ready; a failure's text ends start-up.
using SetupStep =
    std::function<std::expected<void, base::StartupError>(std::shared_ptr<AppHandle>)>;

// A plug-in: set up when the shell is built; its page commands are addressed
// as "plugin:<name>|<command>" and pass the command authority like any other.
struct Plugin {
  std::string name;
  std::function<std::expected<void, base::StartupError>(AppHandle&)> init;
  CommandHandler commands;
};

class Shell;

class Builder {
 public:
  // The shell's core facilities and its own page scripts.
  static Builder with_defaults();

  Builder& plugin(Plugin plugin);
  Builder& command_handler(CommandHandler handler);
  Builder& setup(SetupStep step);

  // Creates the event loop, applies the context's configuration and grants and
  // initialises the plug-ins; the error describes what failed.
  std::expected<Shell, base::StartupError> build(context::AppContext context);

 private:
  Builder() = default;
  std::vector<Plugin> plugins_;
  CommandHandler handler_;
  SetupStep setup_;
};

class Shell {
 public:
  struct Impl;
  explicit Shell(std::unique_ptr<Impl> impl);
  Shell(Shell&&) noexcept;
  Shell& operator=(Shell&&) noexcept;
  ~Shell();

  // Runs the event loop until the last window closes (status 0) or set-up
  // fails (its report on standard error, `base::startup_failure_status`). Does not return.
  [[noreturn]] void run();

 private:
  std::unique_ptr<Impl> impl_;
};

// Writes "{message}" to standard error and ends the process with `status`,
// closing and flushing nothing.
[[noreturn]] void fail_fast(const std::string& report, int status);

}  // namespace quillon::shell
