/*
 * Both jobs end in one send_to_printer call and return its result unchanged; a receipt is first
 * encoded for the paper width, while the drawer job sends drawer_kick as it is.
 */
#include "printer/jobs.hpp"

#include "printer/transport.hpp"

namespace quillon::printer {

std::expected<void, CommandError> print_job(const escpos::Receipt& receipt,
                                            const Connection& connection, PaperWidth paper,
                                            platform::Spooler& spooler) {
  const auto bytes = escpos::encode_receipt(receipt, paper);
  return send_to_printer(connection, bytes, spooler);
}

std::expected<void, CommandError> drawer_job(const Connection& connection,
                                             platform::Spooler& spooler) {
  return send_to_printer(connection, drawer_kick, spooler);
}

}  // namespace quillon::printer
