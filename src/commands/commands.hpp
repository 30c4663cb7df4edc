#pragma once
// The command layer: matches a page's command by name, reads its arguments
// and answers it, at once for the synchronous commands and from a task on the
// async runtime for the others.
//
// Adding a command: add its name to context::own_commands (which grants it),
// write `void <name>_command(shell::CommandCall call)` in the file of its
// family, declare it here and add one row to the table in table.cpp; the build
// refuses a table that differs from the grants' list.

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "base/command_error.hpp"
#include "shell/command_call.hpp"

namespace quillon::commands {

using base::CommandError;

// False only for a name the program does not have; every call it takes is
// answered exactly once, now or later.
bool dispatch_command(shell::CommandCall call);

// One command: its name and the arm that reads the arguments and answers.
using CommandArm = void (*)(shell::CommandCall call);
struct CommandRow {
  std::string_view name;
  CommandArm arm;
};

// The table dispatch_command looks names up in.
std::span<const CommandRow> command_table();

// Resolves with the result, or rejects with the error's JSON form.
void answer(const shell::CommandCall& call, std::expected<nlohmann::json, CommandError> result);

// Moves the whole call into a new task on the async runtime and returns at
// once; the body reads its arguments and answers from the task.
void run_async(shell::CommandCall call, std::function<void(shell::CommandCall&)> body);

// The store arms (store_commands.cpp), on the UI thread.
void store_get_command(shell::CommandCall call);
void store_set_command(shell::CommandCall call);
void store_set_many_command(shell::CommandCall call);
void store_delete_command(shell::CommandCall call);
void store_all_command(shell::CommandCall call);
void store_keys_command(shell::CommandCall call);

// The hosted address (hosted_url_command.cpp).
void hosted_url_command(shell::CommandCall call);

// The printer arms (printer_commands.cpp): the saved settings and their save,
// on the UI thread; the printer listing, receipt printing and the drawer pulse,
// as tasks on the async runtime with their device work on the blocking pool.
void printer_settings_command(shell::CommandCall call);
void save_printer_settings_command(shell::CommandCall call);
void list_printers_command(shell::CommandCall call);
void print_receipt_command(shell::CommandCall call);
void open_cash_drawer_command(shell::CommandCall call);

// The update arms (update_commands.cpp): `check_update` answers the newer
// release or null and never rejects; `install_update` downloads, verifies and
// starts the installer, ending the program, or rejects with "update_failed".
void check_update_command(shell::CommandCall call);
void install_update_command(shell::CommandCall call);

}  // namespace quillon::commands
