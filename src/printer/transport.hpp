#pragma once
// Delivery of a byte stream to the receipt printer, over TCP or through the
// system spooler, and the spooler's printer listing. Every call blocks;
// callers put it on a thread that may wait.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_error.hpp"
#include "platform/spooler.hpp"
#include "printer/settings.hpp"
#include "printer/validate.hpp"

namespace quillon::printer {

using base::CommandError;

// Validates the connection, then delivers the bytes whole.
std::expected<void, CommandError> send_to_printer(
    const Connection& connection, std::span<const std::uint8_t> bytes,
    platform::Spooler& spooler = platform::system_spooler());
// The network leg of send_to_printer, without the checks.
std::expected<void, CommandError> send_over_tcp(const NetworkPrinter& printer,
                                                std::span<const std::uint8_t> bytes);
// One RAW document of one page, named "Quillon receipt".
std::expected<void, CommandError> print_via_spooler(platform::Spooler& spooler,
                                                    std::string_view printer_name,
                                                    std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::string>, CommandError> enumerate_printers(
    platform::Spooler& spooler = platform::system_spooler());

}  // namespace quillon::printer
