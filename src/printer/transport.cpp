/*
 * Delivers a finished byte stream to a printer and lists the installed ones. send_to_printer
 * validates the connection and picks the route from the checked result: the spooler for an
 * installed printer, TCP for a network one. Failures come back as a CommandError chosen by route,
 * without the underlying cause.
 */
#include "printer/transport.hpp"

#include <chrono>
#include <cstdint>

#include "base/utf8.hpp"
#include "platform/tcp.hpp"
#include "printer/settings.hpp"
#include "printer/validate.hpp"

namespace quillon::printer {

namespace {

constexpr platform::TcpTimeouts tcp_timeouts{std::chrono::seconds(5), std::chrono::seconds(5)};
constexpr std::string_view document_name = "Quillon receipt";

}  // namespace

// Opens the printer, then nests one page in one document and undoes them in reverse order. Every
// failure gives the same refusal, and each path after a successful open closes the printer.
std::expected<void, CommandError> print_via_spooler(platform::Spooler& spooler,
                                                    std::string_view printer_name,
                                                    std::span<const std::uint8_t> bytes) {
  const auto refused = [&] {
    return std::unexpected(base::errors::printer_refused_receipt(printer_name));
  };
  auto printer = spooler.open(printer_name);
  if (!printer) return refused();
  // No document has begun at this point, so there is only the printer to close.
  if (!printer->start_document(document_name)) {
    printer->close();
    return refused();
  }
  // For failures once the document has begun. It also ends the page when start_page itself failed,
  // and ignores the results because the job is refused anyway.
  const auto abandon = [&] {
    printer->end_page();
    printer->end_document();
    printer->close();
    return refused();
  };
  if (!printer->start_page()) return abandon();
  // The spooler counts in 32 bits; a longer stream could never be written whole.
  if (bytes.size() > UINT32_MAX) return abandon();
  const auto written = printer->write(bytes);
  if (!written) return abandon();
  printer->end_page();
  // A spooler that refuses the finished document has not taken the stream.
  const bool finished = printer->end_document();
  printer->close();
  // A short write is judged only here, after page, document and printer have been ended. If 400 of
  // 500 bytes were taken, the job is refused although some may already have printed.
  if (*written != bytes.size() || !finished) return refused();
  return {};
}

std::expected<void, CommandError> send_to_printer(const Connection& connection,
                                                  std::span<const std::uint8_t> bytes,
                                                  platform::Spooler& spooler) {
  auto checked = validate_connection(connection);
  if (!checked) return std::unexpected(std::move(checked.error()));
  if (const auto* system = std::get_if<Connection::System>(&*checked))
    return print_via_spooler(spooler, system->printerName, bytes);
  return send_over_tcp(std::get<NetworkPrinter>(*checked), bytes);
}

std::expected<void, CommandError> send_over_tcp(const NetworkPrinter& printer,
                                                std::span<const std::uint8_t> bytes) {
  const IpAddress& ip = printer.address;
  // Passes 4 address bytes for IPv4 and 16 for IPv6; the length is what tells the two apart.
  if (!platform::send_tcp(std::span(ip.bytes).first(ip.v6 ? 16 : 4), printer.port, bytes,
                          tcp_timeouts))
    return std::unexpected(base::errors::printer_unreachable(printer.host, printer.port));
  return {};
}

std::expected<std::vector<std::string>, CommandError> enumerate_printers(
    platform::Spooler& spooler) {
  auto names = spooler.printer_names();
  if (!names) return std::unexpected(base::errors::printer_list_failed());
  // A name the page could not be given is left out, as one that cannot be converted.
  std::erase_if(*names, [](const std::string& name) { return !base::is_utf8(name); });
  return std::move(*names);
}

}  // namespace quillon::printer
