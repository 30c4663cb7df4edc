#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "base/utf8.hpp"
#include "printer/printer.hpp"

namespace quillon::printer {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr long kSendTimeoutMs = 5000;
constexpr std::string_view kDocumentName = "Quillon receipt";

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// Non-blocking connect, then poll for writability within the time-out.
bool connect_within(int fd, const sockaddr* address, socklen_t length) {
  if (!set_blocking(fd, false)) return false;
  if (::connect(fd, address, length) != 0) {
    if (errno != EINPROGRESS) return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  return set_blocking(fd, true);
}

bool send_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, a send time-out, or nothing written
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool send_tcp(const IpAddress& ip, std::uint16_t port, std::span<const std::uint8_t> bytes) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (ip.v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    a->sin6_flowinfo = 0;
    a->sin6_scope_id = 0;
    std::memcpy(&a->sin6_addr, ip.bytes.data(), 16);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    std::memcpy(&a->sin_addr, ip.bytes.data(), 4);
    length = sizeof *a;
  }
  Socket socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (socket.fd() < 0) return false;
  if (!connect_within(socket.fd(), reinterpret_cast<const sockaddr*>(&storage), length))
    return false;
  const timeval send_timeout{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout) != 0)
    return false;
  // Nothing is read back and no shutdown is asked for: closing ends the job.
  return send_all(socket.fd(), bytes);
}

}  // namespace

std::expected<void, CommandError> print_via_spooler(platform::Spooler& spooler,
                                                    std::string_view printer_name,
                                                    std::span<const std::uint8_t> bytes) {
  const auto refused = [&] {
    return std::unexpected(base::errors::printer_refused_receipt(printer_name));
  };
  auto printer = spooler.open(printer_name);
  if (!printer) return refused();
  if (!printer->start_document(kDocumentName)) {
    printer->close();
    return refused();
  }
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
  if (*written != bytes.size() || !finished) return refused();
  return {};
}

std::expected<void, CommandError> send_to_printer(const Connection& connection,
                                                  std::span<const std::uint8_t> bytes,
                                                  platform::Spooler& spooler) {
  if (auto valid = validate_connection(connection); !valid) return valid;
  if (const auto* system = std::get_if<Connection::System>(&connection.value))
    return print_via_spooler(spooler, system->printerName, bytes);
  const auto& network = std::get<Connection::Network>(connection.value);
  return send_over_tcp(network.host, network.port, bytes);
}

std::expected<void, CommandError> send_over_tcp(std::string_view host, std::uint16_t port,
                                                std::span<const std::uint8_t> bytes) {
  const std::string_view trimmed = trim_white_space(host);
  const auto ip = read_ip_literal(trimmed);
  if (!ip || !send_tcp(*ip, port, bytes))
    return std::unexpected(base::errors::printer_unreachable(trimmed, port));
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

std::expected<void, CommandError> print_job(const escpos::Receipt& receipt,
                                            const Connection& connection, PaperWidth paper,
                                            platform::Spooler& spooler) {
  const auto bytes = escpos::encode_receipt(receipt, paper);
  return send_to_printer(connection, bytes, spooler);
}

std::expected<void, CommandError> drawer_job(const Connection& connection,
                                             platform::Spooler& spooler) {
  return send_to_printer(connection, DRAWER_KICK, spooler);
}

}  // namespace quillon::printer
