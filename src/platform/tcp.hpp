#pragma once
// One delivery over TCP, as the receipt printer needs it: connect within a
// time-out, send every byte with a time-out on each send, close. Nothing is
// read back. Windows sockets there, POSIX sockets here.

#include <chrono>
#include <cstdint>
#include <span>

namespace quillon::platform {

struct TcpTimeouts {
  std::chrono::milliseconds connect;
  std::chrono::milliseconds send;
};

// `address` holds the 4 bytes of an IPv4 or the 16 of an IPv6 address, in
// network order. False on any failure (socket, connect, time-out, send).
bool send_tcp(std::span<const std::uint8_t> address, std::uint16_t port,
              std::span<const std::uint8_t> bytes, TcpTimeouts timeouts);

}  // namespace quillon::platform
