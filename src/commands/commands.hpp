#pragma once
// The command layer: matches a page's command by name, reads its arguments
// into a plain struct and runs its body over explicit dependencies, on the UI
// thread or as a task on the async runtime, as its descriptor says.
//
// Adding a command: add it to context/own_commands.hpp (its name and whether
// the hosted origin holds it), write its descriptor in the header of its family
// (arguments, reader, body) and one row in table.cpp. The build refuses a table
// that differs from that list; a test holds the page's bridge to the table.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "base/command_error.hpp"
#include "commands/args.hpp"
#include "context/own_commands.hpp"
#include "platform/spooler.hpp"
#include "shell/command_call.hpp"
#include "store/store.hpp"
#include "update/updater.hpp"

namespace quillon::shell {
class AppHandle;
}

namespace quillon::commands {

using base::CommandError;

enum class Thread { ui, async_runtime };

// What a body works on besides its arguments. The dispatch looks each up in
// the application handle; a test hands its own.
struct Dependencies {
  std::shared_ptr<store::OfflineStore> store;
  // The folder of printer.json; empty or none when there is no such folder.
  std::function<std::optional<std::filesystem::path>()> settings_folder;
  platform::Spooler* spooler = nullptr;  // none: the system's
  std::shared_ptr<const update::Updater> updater;
  std::function<void(int)> exit;  // ends the program with a status
};

Dependencies dependencies_of(const std::shared_ptr<shell::AppHandle>& app);

// One command. The body answers through the responder, at once or later.
template <class Args>
struct Command {
  const context::OwnCommand* own;  // the name, and whether the hosted origin holds it
  Thread thread;
  std::string_view args;  // the page's argument names, space-separated
  ArgResult<Args> (*read)(const shell::CommandCall& call);
  void (*body)(const Dependencies& deps, Args args, const shell::Responder& responder);
  // The answer given before any argument is read, when a dependency is missing.
  std::optional<CommandError> (*ready)(const Dependencies& deps) = nullptr;
};

// The arguments of a command that takes none: the payload is ignored.
struct NoArgs {};
ArgResult<NoArgs> read_no_args(const shell::CommandCall& call);

// False only for a name the program does not have; every call it takes is
// answered exactly once, now or later.
bool dispatch_command(shell::CommandCall call);

using CommandArm = void (*)(shell::CommandCall call);
struct CommandRow {
  std::string_view name;
  CommandArm arm;
  const context::OwnCommand* own;
  Thread thread;
  std::string_view args;
};

// The table dispatch_command looks names up in.
std::span<const CommandRow> command_table();

// Resolves with the result, or rejects with the error's JSON form.
void answer(const shell::CommandCall& call, std::expected<nlohmann::json, CommandError> result);
void answer(const shell::Responder& responder, std::expected<nlohmann::json, CommandError> result);

// Moves the whole call into a new task on the async runtime and returns at
// once; the body reads its arguments and answers from the task.
void run_async(shell::CommandCall call, std::function<void(shell::CommandCall&)> body);

// Looks the dependencies up, reads the arguments and runs the body.
template <class Args>
void run_command(const Command<Args>& command, shell::CommandCall& call) {
  const Dependencies deps = dependencies_of(call.app);
  if (command.ready) {
    if (auto missing = command.ready(deps))
      return answer(call, std::unexpected(std::move(*missing)));
  }
  auto args = command.read(call);
  if (!args) return refuse(call, args.error());
  command.body(deps, std::move(*args), call.responder);
}

template <const auto& command>
void arm_of(shell::CommandCall call) {
  if constexpr (command.thread == Thread::async_runtime) {
    run_async(std::move(call),
              [](shell::CommandCall& task_call) { run_command(command, task_call); });
  } else {
    run_command(command, call);
  }
}

template <const auto& command>
constexpr CommandRow row_of() {
  return {command.own->name, arm_of<command>, command.own, command.thread, command.args};
}

}  // namespace quillon::commands
