#pragma once
// A loopback port that refuses every connection for as long as it is held.
// The socket stays bound without listening: a port that was only probed and
// let go can be taken by another test's server meanwhile, which then gets the
// connections meant to be refused.

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>

namespace quillon::testing {

class ClosedPort {
 public:
  explicit ClosedPort(const asio::ip::address& loopback = asio::ip::address_v4::loopback())
      : socket_(io_) {
    socket_.open(loopback.is_v6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4());
    socket_.bind(asio::ip::tcp::endpoint(loopback, 0));
  }

  std::uint16_t port() const { return socket_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
};

}  // namespace quillon::testing
