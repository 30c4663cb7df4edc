// The printer bodies: settings read and saved, printers listed, receipts
// printed and the drawer pulsed.
#include "commands/printer_commands.hpp"

#include "printer/jobs.hpp"
#include "printer/settings_file.hpp"
#include "printer/transport.hpp"
#include "printer/validate.hpp"
#include "shell/async_runtime.hpp"

namespace quillon::commands {

namespace {

using printer::PrinterSettings;

// Answers from whichever thread the job ends on.
void answer_with(const shell::Responder& responder, std::expected<void, CommandError> result) {
  // Success carries no value here, so the page's promise resolves with null; a failure goes out in
  // its JSON form.
  if (result) {
    responder.resolve(nullptr);
  } else {
    responder.reject(serialize_command_error(result.error()));
  }
}

// An unset function and a function that finds no folder both come out as none, so callers have one
// case to test. The check has to come first: calling an empty std::function throws
// std::bad_function_call.
std::optional<std::filesystem::path> settings_folder(const Dependencies& deps) {
  if (!deps.settings_folder) return std::nullopt;
  return deps.settings_folder();
}

// Without a folder the result is none before any load is tried. Callers treat that the same as a
// load that gives none: no printer is set up.
std::optional<PrinterSettings> saved_settings(const Dependencies& deps) {
  auto folder = settings_folder(deps);
  if (!folder) return std::nullopt;
  return printer::load_printer_settings(*folder);
}

// The jobs below keep this reference and run on after the body has returned, when `deps` may be
// gone, so the spooler it names has to outlive them.
platform::Spooler& spooler_of(const Dependencies& deps) {
  return deps.spooler ? *deps.spooler : platform::system_spooler();
}

// Runs the device work on the blocking pool and answers from there. A job that
// throws, or is dropped unrun, ends in "Printing stopped unexpectedly. Try again.".
template <class T>
void run_printer_job(const shell::Responder& responder,
                     std::function<std::expected<T, CommandError>()> job) {
  using Result = std::expected<T, CommandError>;
  // The first callable does the work, the second receives its Result, and the last argument is the
  // Result used when the job gives none. The responder is captured by value because the caller's
  // reference may not last until the job ends.
  shell::AsyncRuntime::global().run_blocking<Result>(
      std::move(job),
      [responder](Result result) {
        if (!result) return responder.reject(serialize_command_error(result.error()));
        // An expected<void> has no value to turn into JSON, so the branch must be chosen at
        // compile time. A list of names takes the other one and resolves as an array, such as
        // ["A","B"].
        if constexpr (std::is_void_v<T>) {
          responder.resolve(nullptr);
        } else {
          responder.resolve(nlohmann::json(std::move(*result)));
        }
      },
      std::unexpected(base::errors::printing_stopped()));
}

// Two layers: the outer result fails when `settings` can't be read, the inner optional is none
// when the call gives none. Readers test only the outer one and pass the inner one on, so the
// fallback to the saved printer is left to the body.
ArgResult<std::optional<PrinterSettings>> read_given_settings(const shell::CommandCall& call) {
  return read_optional_decoded_arg<PrinterSettings>(call, "settings",
                                                    printer::read_printer_settings_value);
}

}  // namespace

// Here `settings` is required: a save has nothing to fall back on.
ArgResult<SavePrinterSettingsArgs> read_save_printer_settings_args(const shell::CommandCall& call) {
  auto settings =
      read_decoded_arg<PrinterSettings>(call, "settings", printer::read_printer_settings_value);
  if (!settings) return std::unexpected(settings.error());
  return SavePrinterSettingsArgs{std::move(*settings)};
}

// The receipt is read first, so when both arguments are bad the page is told about the receipt. No
// device work has begun by then.
ArgResult<PrintReceiptArgs> read_print_receipt_args(const shell::CommandCall& call) {
  auto receipt = read_decoded_arg<escpos::Receipt>(call, "receipt", escpos::read_receipt_value);
  if (!receipt) return std::unexpected(receipt.error());
  auto settings = read_given_settings(call);
  if (!settings) return std::unexpected(settings.error());
  return PrintReceiptArgs{std::move(*receipt), std::move(*settings)};
}

ArgResult<OpenCashDrawerArgs> read_open_cash_drawer_args(const shell::CommandCall& call) {
  auto settings = read_given_settings(call);
  if (!settings) return std::unexpected(settings.error());
  return OpenCashDrawerArgs{std::move(*settings)};
}

void printer_settings_body(const Dependencies& deps, NoArgs, const shell::Responder& responder) {
  // A missing folder and settings that don't load both resolve as null; this body has no rejection
  // of its own.
  auto saved = saved_settings(deps);
  // The compact form keeps the file's member order.
  responder.resolve_text(saved ? printer::write_printer_settings(*saved) : "null");
}

void save_printer_settings_body(const Dependencies& deps, SavePrinterSettingsArgs args,
                                const shell::Responder& responder) {
  // A refused connection is the answer even where no folder can be found.
  if (auto valid = printer::validate_connection(args.settings.connection); !valid)
    return answer_with(responder, std::unexpected(std::move(valid.error())));
  // Looked up only once the connection has passed, so a refused one never reaches the file.
  auto folder = settings_folder(deps);
  if (!folder)
    return answer_with(responder, std::unexpected(base::errors::settings_folder_missing()));
  answer_with(responder, printer::save_printer_settings(*folder, args.settings));
}

void list_printers_body(const Dependencies& deps, NoArgs, const shell::Responder& responder) {
  // The capture is evaluated before this call returns, while `deps` is still valid; the job holds
  // only the spooler reference, not `deps`.
  run_printer_job<std::vector<std::string>>(
      responder, [&spooler = spooler_of(deps)] { return printer::enumerate_printers(spooler); });
}

void print_receipt_body(const Dependencies& deps, PrintReceiptArgs args,
                        const shell::Responder& responder) {
  // `settings` when given, else the saved printer.
  std::optional<PrinterSettings> settings = std::move(args.settings);
  // The saved file is consulted only when the call gave no settings, so a page that passes its own
  // can print without a settings folder.
  if (!settings) settings = saved_settings(deps);
  if (!settings) return answer_with(responder, std::unexpected(base::errors::printer_not_set_up()));
  // The job owns what it prints: the receipt is moved in, the connection and paper width are
  // copied, since `settings` ends with this body.
  run_printer_job<void>(responder,
                        [receipt = std::move(args.receipt), connection = settings->connection,
                         paper = settings->paperWidth, &spooler = spooler_of(deps)] {
                          return printer::print_job(receipt, connection, paper, spooler);
                        });
}

void open_cash_drawer_body(const Dependencies& deps, OpenCashDrawerArgs args,
                           const shell::Responder& responder) {
  // Filled on both branches below; a path that can't fill it answers and returns before the job is
  // started.
  printer::Connection connection;
  if (args.settings) {
    // Settings passed with the call always pulse, whatever their drawer flag.
    connection = args.settings->connection;
  } else {
    // Two different refusals: nothing saved answers printer_not_set_up, while a saved printer
    // whose cashDrawer is false answers drawer_not_set_up.
    auto saved = saved_settings(deps);
    if (!saved) return answer_with(responder, std::unexpected(base::errors::printer_not_set_up()));
    if (!saved->cashDrawer)
      return answer_with(responder, std::unexpected(base::errors::drawer_not_set_up()));
    connection = saved->connection;
  }
  run_printer_job<void>(responder, [connection, &spooler = spooler_of(deps)] {
    return printer::drawer_job(connection, spooler);
  });
}

}  // namespace quillon::commands
