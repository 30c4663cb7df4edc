#pragma once
// The printer commands: the saved settings and their save on the UI thread;
// the printer listing, receipt printing and the drawer pulse as tasks on the
// async runtime, their device work on the blocking pool.

#include <optional>

#include "commands/commands.hpp"
#include "escpos/escpos.hpp"
#include "printer/settings.hpp"

namespace quillon::commands {

// The saved settings in the file's member order, or null.
void printer_settings_body(const Dependencies& deps, NoArgs args,
                           const shell::Responder& responder);
inline constexpr Command<NoArgs> printer_settings{
    .own = &context::own::printer_settings,
    .thread = Thread::ui,
    .args = "",
    .read = read_no_args,
    .body = printer_settings_body,
};

// Validates the connection, then writes printer.json in the settings folder.
struct SavePrinterSettingsArgs {
  printer::PrinterSettings settings;
};
ArgResult<SavePrinterSettingsArgs> read_save_printer_settings_args(const shell::CommandCall& call);
void save_printer_settings_body(const Dependencies& deps, SavePrinterSettingsArgs args,
                                const shell::Responder& responder);
inline constexpr Command<SavePrinterSettingsArgs> save_printer_settings{
    .own = &context::own::save_printer_settings,
    .thread = Thread::ui,
    .args = "settings",
    .read = read_save_printer_settings_args,
    .body = save_printer_settings_body,
};

// The spooler's printer names.
void list_printers_body(const Dependencies& deps, NoArgs args, const shell::Responder& responder);
inline constexpr Command<NoArgs> list_printers{
    .own = &context::own::list_printers,
    .thread = Thread::async_runtime,
    .args = "",
    .read = read_no_args,
    .body = list_printers_body,
};

// The receipt on the given printer, else the saved one.
struct PrintReceiptArgs {
  escpos::Receipt receipt;
  std::optional<printer::PrinterSettings> settings;  // none: the saved printer
};
ArgResult<PrintReceiptArgs> read_print_receipt_args(const shell::CommandCall& call);
void print_receipt_body(const Dependencies& deps, PrintReceiptArgs args,
                        const shell::Responder& responder);
inline constexpr Command<PrintReceiptArgs> print_receipt{
    .own = &context::own::print_receipt,
    .thread = Thread::async_runtime,
    .args = "receipt settings",
    .read = read_print_receipt_args,
    .body = print_receipt_body,
};

// The drawer pulse through the given printer, else the saved one if it has a drawer.
struct OpenCashDrawerArgs {
  std::optional<printer::PrinterSettings> settings;  // none: the saved printer
};
ArgResult<OpenCashDrawerArgs> read_open_cash_drawer_args(const shell::CommandCall& call);
void open_cash_drawer_body(const Dependencies& deps, OpenCashDrawerArgs args,
                           const shell::Responder& responder);
inline constexpr Command<OpenCashDrawerArgs> open_cash_drawer{
    .own = &context::own::open_cash_drawer,
    .thread = Thread::async_runtime,
    .args = "settings",
    .read = read_open_cash_drawer_args,
    .body = open_cash_drawer_body,
};

}  // namespace quillon::commands
