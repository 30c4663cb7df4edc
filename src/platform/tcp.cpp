// POSIX sockets: a non-blocking connect watched with poll, then blocking sends
// under SO_SNDTIMEO.
#include "platform/tcp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillon::platform {

namespace {

// Owns one descriptor and closes it on every way out of send_tcp. Copying is barred, as two owners
// would close the same number twice; a negative number, from a failed socket call, is not closed.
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

// Reads the flags first and changes one bit, so that the other status flags survive.
bool set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// Non-blocking connect, then poll for writability within the time-out.
bool connect_within(int fd, const sockaddr* address, socklen_t length,
                    std::chrono::milliseconds timeout) {
  if (!set_blocking(fd, false)) return false;
  // A connect that succeeds at once skips the wait; EINPROGRESS means the handshake goes on in the
  // background.
  if (::connect(fd, address, length) != 0) {
    if (errno != EINPROGRESS) return false;
    // A fixed deadline keeps signals from restarting the wait: with 5000 ms allowed and an
    // interruption after 2000, the next poll gets 3000.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      // This also keeps a negative number from poll, which would take it as no limit.
      if (left <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      break;
    }
    // A failed connect wakes poll as well, so the outcome has to be read from SO_ERROR.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  // The send time-out works on blocking sends; a non-blocking one would fail as soon as the buffer
  // is full.
  return set_blocking(fd, true);
}

// A send may take less than offered: if 600 of 1000 bytes go, the next round offers the last 400.
// Empty input succeeds without a send. MSG_NOSIGNAL makes a connection closed by the peer an error
// here instead of a SIGPIPE that could end the process.
bool send_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, a send time-out, or nothing written
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool send_tcp(std::span<const std::uint8_t> address, std::uint16_t port,
              std::span<const std::uint8_t> bytes, TcpTimeouts timeouts) {
  // Large and aligned enough for either address family. The address bytes are copied as they are,
  // while the port is in host order and needs htons.
  sockaddr_storage storage{};
  socklen_t length = 0;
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
  Socket socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (socket.fd() < 0) return false;
  if (!connect_within(socket.fd(), reinterpret_cast<const sockaddr*>(&storage), length,
                      timeouts.connect))
    return false;
  const auto send_ms = timeouts.send.count();
  // Split into seconds and microseconds: 2500 ms becomes 2 and 500000. Zero in both would mean no
  // time-out.
  const timeval send_timeout{static_cast<time_t>(send_ms / 1000),
                             static_cast<suseconds_t>((send_ms % 1000) * 1000)};
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout) != 0)
    return false;
  // Nothing is read back and no shutdown is asked for: closing ends the job.
  return send_all(socket.fd(), bytes);
}

}  // namespace quillon::platform
