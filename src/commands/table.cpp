// The command table: every name the program answers, and the dispatch.
#include <algorithm>
#include <string>

#include "commands/args.hpp"
#include "commands/commands.hpp"
#include "context/grants.hpp"
#include "shell/async_runtime.hpp"

namespace quillon::commands {

namespace {

// Every name the handler answers; a command is one row here, under a name of
// the grants' list (context::own_commands).
// clang-format off
constexpr CommandRow command_rows[] = {
    {"store_get", store_get_command},
    {"store_set", store_set_command},
    {"store_set_many", store_set_many_command},
    {"store_delete", store_delete_command},
    {"store_all", store_all_command},
    {"store_keys", store_keys_command},
    {"hosted_url", hosted_url_command},
    {"printer_settings", printer_settings_command},
    {"save_printer_settings", save_printer_settings_command},
    {"list_printers", list_printers_command},
    {"print_receipt", print_receipt_command},
    {"open_cash_drawer", open_cash_drawer_command},
    {"check_update", check_update_command},
    {"install_update", install_update_command},
};
// clang-format on

// The table holds exactly the grants' list of names, each once.
constexpr bool table_matches_grants() {
  if (std::size(command_rows) != context::own_commands.size()) return false;
  return std::ranges::all_of(context::own_commands, [](std::string_view name) {
    return std::ranges::count(command_rows, name, &CommandRow::name) == 1;
  });
}
static_assert(table_matches_grants(), "the command table and context::own_commands disagree");

// A name outside the table's length range cannot match.
constexpr std::size_t shortest_name = std::ranges::min(command_rows, {}, [](const CommandRow& row) {
                                        return row.name.size();
                                      }).name.size();
constexpr std::size_t longest_name = std::ranges::max(command_rows, {}, [](const CommandRow& row) {
                                       return row.name.size();
                                     }).name.size();

CommandArm find_arm(std::string_view name) {
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  for (const auto& row : command_rows) {
    if (row.name == name) return row.arm;
  }
  return nullptr;
}

// A failure that is not a CommandError still answers the call, as a plain text
// the page's bridge treats like any shell refusal.
void reject_unexpected(const shell::Responder& responder, std::string_view name) {
  if (!responder.answered()) {
    responder.reject(nlohmann::json("command \"" + std::string(name) + "\" failed unexpectedly"));
  }
}

}  // namespace

std::span<const CommandRow> command_table() { return command_rows; }

bool dispatch_command(shell::CommandCall call) {
  CommandArm arm = find_arm(call.name);
  if (arm == nullptr) return false;
  // The responder is shared, so the call can still be answered after the arm took it.
  const shell::Responder responder = call.responder;
  const std::string name = call.name;
  // The bridge has already refused arguments nested too deep to copy.
  try {
    arm(std::move(call));
  } catch (...) {
    reject_unexpected(responder, name);
  }
  return true;
}

void answer(const shell::CommandCall& call, std::expected<nlohmann::json, CommandError> result) {
  if (result) {
    call.responder.resolve(std::move(*result));
  } else {
    call.responder.reject(serialize_command_error(result.error()));
  }
}

void run_async(shell::CommandCall call, std::function<void(shell::CommandCall&)> body) {
  shell::AsyncRuntime::global().spawn([call = std::move(call), body = std::move(body)]() mutable {
    try {
      body(call);
    } catch (...) {
      reject_unexpected(call.responder, call.name);
    }
  });
}

}  // namespace quillon::commands
