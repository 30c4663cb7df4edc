#pragma once
// The command handler: matches a page's command by name, reads its arguments
// and answers it, at once for the synchronous commands and from a task on the
// async runtime for the others.
//
// Adding a command: write `void <name>_command(shell::CommandCall call)` in its
// own file (declared in that file's header), include the header in
// command_handler.cpp and add one row to the table there.

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/command_error.hpp"
#include "shell/command_call.hpp"

namespace quillon::lib {

// False only for a name the program does not have; every call it takes is
// answered exactly once, now or later.
bool dispatch_command(shell::CommandCall call);

// One command: its name and the arm that reads the arguments and answers.
using CommandArm = void (*)(shell::CommandCall call);
struct CommandRow {
  std::string_view name;
  CommandArm arm;
};

// Resolves with the result, or rejects with the error's JSON form.
void answer(const shell::CommandCall& call, std::expected<nlohmann::json, CommandError> result);

// Moves the whole call into a new task on the async runtime and returns at
// once; the body reads its arguments and answers from the task.
void run_async(shell::CommandCall call, std::function<void(shell::CommandCall&)> body);

// The store and hosted address arms.
void store_get_command(shell::CommandCall call);
void store_set_command(shell::CommandCall call);
void store_set_many_command(shell::CommandCall call);
void store_delete_command(shell::CommandCall call);
void store_all_command(shell::CommandCall call);
void store_keys_command(shell::CommandCall call);
void hosted_url_command(shell::CommandCall call);

}  // namespace quillon::lib
