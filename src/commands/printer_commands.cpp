// The printer arms: settings read and saved, printers listed, receipts
// printed and the drawer pulsed.
#include "commands/args.hpp"
#include "commands/commands.hpp"
#include "escpos/escpos.hpp"
#include "printer/printer.hpp"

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

// `settings` when given, else the saved printer; none saved is the body's error.
using InForce = std::expected<PrinterSettings, CommandError>;
ArgResult<InForce> settings_in_force(const shell::CommandCall& call) {
  auto given = read_optional_decoded_arg<PrinterSettings>(call, "settings",
                                                          printer::read_printer_settings_value);
  if (!given) return std::unexpected(given.error());
  if (*given) return InForce(std::move(**given));
  auto saved = printer::load_printer_settings(call.app.get());
  if (!saved) return InForce(std::unexpected(base::errors::printer_not_set_up()));
  return InForce(std::move(*saved));
}

}  // namespace

void printer_settings_command(shell::CommandCall call) {
  auto saved = printer::load_printer_settings(call.app.get());
  // The compact form keeps the file's member order.
  call.responder.resolve_text(saved ? printer::write_printer_settings(*saved) : "null");
}

void save_printer_settings_command(shell::CommandCall call) {
  auto settings =
      read_decoded_arg<PrinterSettings>(call, "settings", printer::read_printer_settings_value);
  if (!settings) return refuse(call, settings.error());
  answer_with(call.responder, printer::save_printer_settings(call.app.get(), *settings));
}

void list_printers_command(shell::CommandCall call) {
  run_async(std::move(call), [](shell::CommandCall& call) {
    printer::run_blocking<std::vector<std::string>>(
        [] { return printer::enumerate_printers(); },
        [responder = call.responder](std::expected<std::vector<std::string>, CommandError> names) {
          if (names) {
            responder.resolve(nlohmann::json(std::move(*names)));
          } else {
            responder.reject(serialize_command_error(names.error()));
          }
        });
  });
}

void print_receipt_command(shell::CommandCall call) {
  run_async(std::move(call), [](shell::CommandCall& call) {
    auto receipt = read_decoded_arg<escpos::Receipt>(call, "receipt", escpos::read_receipt_value);
    if (!receipt) return refuse(call, receipt.error());
    auto settings = settings_in_force(call);
    if (!settings) return refuse(call, settings.error());
    if (!*settings) return answer_with(call.responder, std::unexpected(settings->error()));
    printer::run_blocking<void>(
        [receipt = std::move(*receipt), connection = (*settings)->connection,
         paper = (*settings)->paperWidth] {
          return printer::print_job(receipt, connection, paper);
        },
        [responder = call.responder](std::expected<void, CommandError> result) {
          answer_with(responder, std::move(result));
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
      auto saved = printer::load_printer_settings(call.app.get());
      if (!saved)
        return answer_with(call.responder, std::unexpected(base::errors::printer_not_set_up()));
      if (!saved->cashDrawer)
        return answer_with(call.responder, std::unexpected(base::errors::drawer_not_set_up()));
      connection = saved->connection;
    }
    printer::run_blocking<void>(
        [connection] { return printer::drawer_job(connection); },
        [responder = call.responder](std::expected<void, CommandError> result) {
          answer_with(responder, std::move(result));
        });
  });
}

}  // namespace quillon::commands
