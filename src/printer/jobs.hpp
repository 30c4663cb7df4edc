#pragma once
// The jobs the printing commands run: a receipt encoded and sent, and the
// cash drawer's kick. Both block until the printer has the bytes.

#include <array>
#include <cstdint>
#include <expected>

#include "base/command_error.hpp"
#include "escpos/escpos.hpp"
#include "platform/spooler.hpp"
#include "printer/settings.hpp"

namespace quillon::printer {

using base::CommandError;

// ESC @, then ESC p 0 25 250: a 50 ms pulse on the drawer connector.
inline constexpr std::array<std::uint8_t, 7> drawer_kick{0x1B, 0x40, 0x1B, 0x70, 0x00, 0x19, 0xFA};

std::expected<void, CommandError> print_job(
    const escpos::Receipt& receipt, const Connection& connection, PaperWidth paper,
    platform::Spooler& spooler = platform::system_spooler());
std::expected<void, CommandError> drawer_job(
    const Connection& connection, platform::Spooler& spooler = platform::system_spooler());

}  // namespace quillon::printer
