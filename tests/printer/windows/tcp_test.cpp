// The TCP transport on Windows sockets, against a sink on 127.0.0.1 in this
// process.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <future>
#include <thread>

#include "closed_port.hpp"
#include "printer/jobs.hpp"
#include "printer/transport.hpp"
#include "printer/validate.hpp"

namespace quillon::printer {
namespace {

using Bytes = std::vector<std::uint8_t>;
using asio::ip::tcp;

// Accepts `jobs` connections one after another and keeps what each sent.
class LoopbackSink {
 public:
  // Port 0 has the system pick a free port, which port() then reports. The acceptor already
  // listens when the constructor returns, so a client may connect before the thread reaches
  // accept.
  explicit LoopbackSink(int jobs)
      : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    port_ = acceptor_.local_endpoint().port();
    // Started last, once the members the thread uses exist. It ends only after `jobs` accepts, so
    // a test has to make that many connections for the join to return.
    thread_ = std::thread([this, jobs] {
      for (int n = 0; n < jobs; ++n) {
        tcp::socket peer(io_);
        asio::error_code error;
        acceptor_.accept(peer, error);
        Bytes got;
        std::uint8_t buffer[64 * 1024];
        for (;;) {
          const std::size_t n_read = peer.read_some(asio::buffer(buffer), error);
          // The peer's close arrives as an error as well, so what was read is kept before the
          // error ends the loop.
          got.insert(got.end(), buffer, buffer + n_read);
          if (error) break;
        }
        received_.push_back(std::move(got));
      }
    });
  }
  ~LoopbackSink() {
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t port() const { return port_; }
  // Once every connection has closed.
  const std::vector<Bytes>& received() {
    // The join is what makes reading received_ free of a race. It leaves no thread to join, so
    // this is called once per sink.
    thread_.join();
    return received_;
  }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::vector<Bytes> received_;
  std::thread thread_;
};

// The printer at `host` as validation reads it, loopback allowed.
NetworkPrinter at(std::string_view host, std::uint16_t port) {
  return read_network_printer(host, port).value();
}

TEST(WindowsTcpTransport, DeliversEveryByteToALoopbackSink) {
  LoopbackSink sink(2);
  // Large enough that it goes out in several partial sends.
  Bytes big(8 * 1024 * 1024);
  // Byte i is (31 * i + 7) mod 256: 7, 38, 69, and at i = 9 the sum 286 wraps to 30. Neighbouring
  // bytes differ, so a small gap or shift in the stream shows.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const Bytes small(drawer_kick.begin(), drawer_kick.end());
  // The sends run one after the other, each on its own connection, so received[0] is the big job
  // and received[1] the small one.
  ASSERT_TRUE(send_over_tcp(at(" 127.0.0.1\n", sink.port()), big).has_value());
  ASSERT_TRUE(send_over_tcp(at("127.0.0.1", sink.port()), small).has_value());
  const auto& received = sink.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], big);
  EXPECT_EQ(received[1], small);
}

TEST(WindowsTcpTransport, RefusedConnectionIsUnreachableWithTheTrimmedHost) {
  const quillon::testing::ClosedPort closed_v4;
  const auto v4 = closed_v4.port();
  auto result = send_over_tcp(at(" 127.0.0.1 ", v4), drawer_kick);
  ASSERT_FALSE(result.has_value());
  // The error names the host without the blanks that were passed in.
  EXPECT_EQ(result.error(), base::errors::printer_unreachable("127.0.0.1", v4));

  const quillon::testing::ClosedPort closed_v6(asio::ip::address_v6::loopback());
  const auto v6 = closed_v6.port();
  result = send_over_tcp(at("\t::1", v6), drawer_kick);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::errors::printer_unreachable("::1", v6));
}

TEST(WindowsTcpTransport, PrinterThatStopsReadingHitsTheSendTimeOut) {
  // Listens but never accepts or reads: the connection completes, the buffers fill.
  asio::io_context io;
  // The system completes the handshake for a listening socket without an accept, so connecting
  // works and only the sending stalls.
  tcp::acceptor listener(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const auto port = listener.local_endpoint().port();
  // 64 MiB, meant to exceed what the socket buffers on both ends take in.
  const Bytes flood(64 * 1024 * 1024, 0x20);
  const auto started = std::chrono::steady_clock::now();
  auto result = send_over_tcp(at("127.0.0.1", port), flood);
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::errors::printer_unreachable("127.0.0.1", port));
  // The error equals that of a refused connection, so only the elapsed time shows that the send
  // really waited.
  EXPECT_GE(waited, std::chrono::seconds(4));
}

}  // namespace
}  // namespace quillon::printer
