// Windows sockets: a non-blocking connect watched with WSAPoll, then blocking
// sends under SO_SNDTIMEO.
#include "platform/tcp.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace quillon::platform {

namespace {

// Winsock is started once per process and left running until it ends.
bool winsock_ready() {
  // The static is set once even when several threads arrive together. A failed start is remembered
  // too: later calls return false without another try.
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// Closes its socket on every way out of send_tcp, and cannot be copied, so that there is one
// owner. SOCKET is unsigned, so failure is told by INVALID_SOCKET and not by a negative value.
class Socket {
 public:
  explicit Socket(SOCKET s) : socket_(s) {}
  ~Socket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return socket_; }

 private:
  SOCKET socket_;
};

// FIONBIO asks the opposite question: 1 switches blocking off, 0 switches it on.
bool set_blocking(SOCKET s, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(s, FIONBIO, &non_blocking) == 0;
}

bool connect_within(SOCKET s, const sockaddr* address, int length,
                    std::chrono::milliseconds timeout) {
  if (!set_blocking(s, false)) return false;
  // Winsock reports a connect still under way as WSAEWOULDBLOCK; other errors are final.
  if (connect(s, address, length) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    // The deadline is fixed once, so that a repeated poll gets just the time left: 1200 ms after
    // 1800 of 3000 have passed.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      // A negative time would make WSAPoll wait without limit.
      if (left <= 0) return false;
      WSAPOLLFD p{s, POLLWRNORM, 0};
      const int ready = WSAPoll(&p, 1, static_cast<INT>(left));
      if (ready < 0 && WSAGetLastError() == WSAEINTR) continue;
      if (ready <= 0) return false;
      break;
    }
    // Being woken does not prove a connection: the poll also ends on an error, and SO_ERROR tells
    // the two apart.
    int error = 0;
    int size = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
        error != 0)
      return false;
  }
  // Back to blocking, as the send time-out has no effect on non-blocking sends.
  return set_blocking(s, true);
}

// send takes an int count, so a piece is at most 1 GiB. It may also take less than offered, and
// the span then moves on by n and the rest goes in the next round. Empty input succeeds without a
// send.
bool send_all(SOCKET s, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const int chunk = bytes.size() > (1u << 30) ? (1 << 30) : static_cast<int>(bytes.size());
    const int n = send(s, reinterpret_cast<const char*>(bytes.data()), chunk, 0);
    if (n <= 0) return false;  // an error, a send time-out, or nothing written
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool send_tcp(std::span<const std::uint8_t> address, std::uint16_t port,
              std::span<const std::uint8_t> bytes, TcpTimeouts timeouts) {
  // Has to come before the first socket call, which fails until Winsock is started.
  if (!winsock_ready()) return false;
  // Zeroed storage that fits both address families; the length set below tells connect which part
  // of it counts.
  sockaddr_storage storage{};
  int length = 0;
  if (address.size() == 16) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    a->sin6_flowinfo = 0;
    a->sin6_scope_id = 0;
    std::memcpy(&a->sin6_addr, address.data(), 16);
    length = sizeof *a;
  } else if (address.size() == 4) {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    std::memcpy(&a->sin_addr, address.data(), 4);
    length = sizeof *a;
  } else {
    return false;
  }
  Socket socket(::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP));
  if (socket.get() == INVALID_SOCKET) return false;
  if (!connect_within(socket.get(), reinterpret_cast<const sockaddr*>(&storage), length,
                      timeouts.connect))
    return false;
  // Windows takes this option as a DWORD of milliseconds, not as a timeval: 2500 ms is passed as
  // 2500, and 0 would mean no time-out.
  const DWORD send_timeout = static_cast<DWORD>(timeouts.send.count());
  if (setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO,
                 reinterpret_cast<const char*>(&send_timeout), sizeof send_timeout) != 0)
    return false;
  // Nothing is read back and no shutdown is asked for: closing ends the job.
  return send_all(socket.get(), bytes);
}

}  // namespace quillon::platform
