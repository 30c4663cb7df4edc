// The command table: every name the program answers, and the dispatch.
#include <algorithm>
#include <string>

#include "commands/commands.hpp"
#include "commands/hosted_url_command.hpp"
#include "commands/printer_commands.hpp"
#include "commands/store_commands.hpp"
#include "commands/update_commands.hpp"
#include "shell/app_handle.hpp"
#include "shell/async_runtime.hpp"

namespace quillon::commands {

namespace {

// Every command the handler answers, one row each, under a name of the
// grants' list (context/own_commands.hpp).
// clang-format off
constexpr CommandRow command_rows[] = {
    row_of<store_get>(),
    row_of<store_set>(),
    row_of<store_set_many>(),
    row_of<store_delete>(),
    row_of<store_all>(),
    row_of<store_keys>(),
    row_of<hosted_url>(),
    row_of<printer_settings>(),
    row_of<save_printer_settings>(),
    row_of<list_printers>(),
    row_of<print_receipt>(),
    row_of<open_cash_drawer>(),
    row_of<check_update>(),
    row_of<install_update>(),
};
// clang-format on

// The table holds exactly the grants' list, each command once.
constexpr bool table_matches_grants() {
  if (std::size(command_rows) != context::own_command_list.size()) return false;
  return std::ranges::all_of(context::own_command_list, [](const context::OwnCommand* own) {
    return std::ranges::count(command_rows, own, &CommandRow::own) == 1;
  });
}
static_assert(table_matches_grants(), "the command table and context::own_command_list disagree");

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

void answer(const shell::Responder& responder, std::expected<nlohmann::json, CommandError> result) {
  if (result) {
    responder.resolve(std::move(*result));
  } else {
    responder.reject(serialize_command_error(result.error()));
  }
}

void answer(const shell::CommandCall& call, std::expected<nlohmann::json, CommandError> result) {
  answer(call.responder, std::move(result));
}

ArgResult<NoArgs> read_no_args(const shell::CommandCall&) { return NoArgs{}; }

Dependencies dependencies_of(const std::shared_ptr<shell::AppHandle>& app) {
  Dependencies deps;
  if (!app) return deps;
  deps.store = app->state<store::OfflineStore>();
  deps.settings_folder = app->folders().app_config;
  deps.updater = app->state<update::Updater>();
  // A spooler kept on the handle stands in for the system's.
  if (auto spooler = app->state<platform::Spooler>()) deps.spooler = spooler.get();
  deps.exit = [app](int status) { app->exit(status); };
  return deps;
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
