#pragma once
// The printer's five command arms: the saved settings and their save, run on
// the UI thread; the printer listing, receipt printing and the drawer pulse,
// run as tasks on the async runtime with their device work on the blocking pool.

#include "shell/command_call.hpp"

namespace quillon::lib {

void printer_settings_command(shell::CommandCall call);
void save_printer_settings_command(shell::CommandCall call);
void list_printers_command(shell::CommandCall call);
void print_receipt_command(shell::CommandCall call);
void open_cash_drawer_command(shell::CommandCall call);

}  // namespace quillon::lib
