// The printer arms: settings read and saved, printers listed, receipts
// printed and the drawer pulsed.
#include "commands/args.hpp"
#include "commands/commands.hpp"
#include "escpos/escpos.hpp"
#include "printer/jobs.hpp"
#include "printer/settings.hpp"
#include "printer/settings_file.hpp"
#include "printer/transport.hpp"
#include "printer/validate.hpp"
#include "shell/app_handle.hpp"
#include "shell/async_runtime.hpp"

namespace quillon::commands {

namespace {

using printer::PrinterSettings;

// Answers from whichever thread the job ends on.
void answer_with(const shell::Responder& responder, std::expected<void, CommandError> result) {
  if (result) {
    responder.resolve(nullptr);
  } else {
    responder.reject(serialize_command_error(result.error()));
  }
}

// The folder of printer.json: the handle's config folder; none without one.
std::optional<std::filesystem::path> config_folder(const shell::CommandCall& call) {
  if (!call.app || !call.app->folders().app_config) return std::nullopt;
  return call.app->folders().app_config();
}

std::optional<PrinterSettings> saved_settings(const shell::CommandCall& call) {
  auto folder = config_folder(call);
  if (!folder) return std::nullopt;
  return printer::load_printer_settings(*folder);
}

// Runs the device work on the blocking pool and answers from there. A job that
// throws, or is dropped unrun, ends in "Printing stopped unexpectedly. Try again.".
template <class T>
void run_printer_job(const shell::Responder& responder,
                     std::function<std::expected<T, CommandError>()> job) {
  using Result = std::expected<T, CommandError>;
  shell::AsyncRuntime::global().run_blocking<Result>(
      std::move(job),
      [responder](Result result) {
        if (!result) return responder.reject(serialize_command_error(result.error()));
        if constexpr (std::is_void_v<T>) {
          responder.resolve(nullptr);
        } else {
          responder.resolve(nlohmann::json(std::move(*result)));
        }
      },
      std::unexpected(base::errors::printing_stopped()));
}

// `settings` when given, else the saved printer; none saved is the body's error.
using InForce = std::expected<PrinterSettings, CommandError>;
ArgResult<InForce> settings_in_force(const shell::CommandCall& call) {
  auto given = read_optional_decoded_arg<PrinterSettings>(call, "settings",
                                                          printer::read_printer_settings_value);
  if (!given) return std::unexpected(given.error());
  if (*given) return InForce(std::move(**given));
  auto saved = saved_settings(call);
  if (!saved) return InForce(std::unexpected(base::errors::printer_not_set_up()));
  return InForce(std::move(*saved));
}

}  // namespace

void printer_settings_command(shell::CommandCall call) {
  auto saved = saved_settings(call);
  // The compact form keeps the file's member order.
  call.responder.resolve_text(saved ? printer::write_printer_settings(*saved) : "null");
}

void save_printer_settings_command(shell::CommandCall call) {
  auto settings =
      read_decoded_arg<PrinterSettings>(call, "settings", printer::read_printer_settings_value);
  if (!settings) return refuse(call, settings.error());
  // A refused connection is the answer even where no folder can be found.
  if (auto valid = printer::validate_connection(settings->connection); !valid)
    return answer_with(call.responder, std::unexpected(std::move(valid.error())));
  auto folder = config_folder(call);
  if (!folder)
    return answer_with(call.responder, std::unexpected(base::errors::settings_folder_missing()));
  answer_with(call.responder, printer::save_printer_settings(*folder, *settings));
}

void list_printers_command(shell::CommandCall call) {
  run_async(std::move(call), [](shell::CommandCall& call) {
    run_printer_job<std::vector<std::string>>(call.responder,
                                              [] { return printer::enumerate_printers(); });
  });
}

void print_receipt_command(shell::CommandCall call) {
  run_async(std::move(call), [](shell::CommandCall& call) {
    auto receipt = read_decoded_arg<escpos::Receipt>(call, "receipt", escpos::read_receipt_value);
    if (!receipt) return refuse(call, receipt.error());
    auto settings = settings_in_force(call);
    if (!settings) return refuse(call, settings.error());
    if (!*settings) return answer_with(call.responder, std::unexpected(settings->error()));
    run_printer_job<void>(call.responder,
                          [receipt = std::move(*receipt), connection = (*settings)->connection,
                           paper = (*settings)->paperWidth] {
                            return printer::print_job(receipt, connection, paper);
                          });
  });
}

void open_cash_drawer_command(shell::CommandCall call) {
  run_async(std::move(call), [](shell::CommandCall& call) {
    auto given = read_optional_decoded_arg<PrinterSettings>(call, "settings",
                                                            printer::read_printer_settings_value);
    if (!given) return refuse(call, given.error());
    printer::Connection connection;
    if (*given) {
      // Settings passed with the call always pulse, whatever their drawer flag.
      connection = (*given)->connection;
    } else {
      auto saved = saved_settings(call);
      if (!saved)
        return answer_with(call.responder, std::unexpected(base::errors::printer_not_set_up()));
      if (!saved->cashDrawer)
        return answer_with(call.responder, std::unexpected(base::errors::drawer_not_set_up()));
      connection = saved->connection;
    }
    run_printer_job<void>(call.responder, [connection] { return printer::drawer_job(connection); });
  });
}

}  // namespace quillon::commands
