/*
 * Sends print jobs over real sockets and checks the bytes that arrive, the error texts and the
 * time-outs. Loopback tests call send_over_tcp directly with an address that was only read,
 * because the full job path refuses loopback as outside the shop network. The full path, from
 * validation to delivery, runs on a private address inside a test network, and those tests are
 * skipped where that network cannot be set up.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "closed_port.hpp"
#include "printer/jobs.hpp"
#include "printer/settings.hpp"
#include "printer/transport.hpp"
#include "printer/validate.hpp"
#include "printer_fixtures.hpp"

namespace quillon::printer {
namespace {

using testing::Sink;
using testing::TestNamespace;
using Bytes = std::vector<std::uint8_t>;

std::string unreachable(std::string_view host_port) {
  return "Can't reach the printer at " + std::string(host_port) +
         ". Check it is switched on and on the same network as this PC.";
}

// The printer at `host` as validation reads it, loopback allowed.
NetworkPrinter at(std::string_view host, std::uint16_t port) {
  // Only for hosts that are known to parse, as the result is used without a check.
  return read_network_printer(host, port).value();
}

TEST(TcpTransport, DeliversEveryByteToALoopbackSink) {
  Sink sink("127.0.0.1");
  ASSERT_NE(sink.port(), 0);
  // Large enough that the kernel takes it in several partial sends.
  Bytes big(8 * 1024 * 1024);
  // Neighbouring bytes differ and the pattern repeats only after 256 of them: it starts 7, 38, 69.
  // Chunks that arrive out of place are therefore likely to show, which a constant fill would
  // hide.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const Bytes small(drawer_kick.begin(), drawer_kick.end());
  ASSERT_TRUE(send_over_tcp(at(" 127.0.0.1\n", sink.port()), big).has_value());
  ASSERT_TRUE(send_over_tcp(at("127.0.0.1", sink.port()), small).has_value());
  // The sends ran one after the other, each on its own connection, so the jobs are numbered in
  // that order.
  EXPECT_EQ(sink.job(0), big);
  EXPECT_EQ(sink.job(1), small);
}

TEST(TcpTransport, RefusedConnectionIsUnreachableWithTheTrimmedHost) {
  const quillon::testing::ClosedPort closed_v4;
  const auto v4 = closed_v4.port();
  auto result = send_over_tcp(at(" 127.0.0.1 ", v4), drawer_kick);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, base::codes::printer_unreachable);
  EXPECT_EQ(result.error().message, unreachable("127.0.0.1:" + std::to_string(v4)));

  const quillon::testing::ClosedPort closed_v6(asio::ip::address_v6::loopback());
  const auto v6 = closed_v6.port();
  result = send_over_tcp(at("\t::1", v6), drawer_kick);
  ASSERT_FALSE(result.has_value());
  // An IPv6 host is shown without brackets, so the port simply follows one more colon.
  EXPECT_EQ(result.error().message, unreachable("::1:" + std::to_string(v6)));
}

TEST(TcpTransport, PrinterThatStopsReadingHitsTheSendTimeOut) {
  // Listens but never accepts or reads: the connection completes, the buffers fill.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in the address is still 0, which lets the kernel pick a free one; getsockname then
  // reads back which it was.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const auto port = ntohs(address.sin_port);
  // Has to be more than the socket buffers on both sides can hold. If it all fitted, the send
  // would finish and no time-out would be seen.
  const Bytes flood(32 * 1024 * 1024, 0x20);
  const auto started = std::chrono::steady_clock::now();
  auto result = send_over_tcp(at("127.0.0.1", port), flood);
  const auto waited = std::chrono::steady_clock::now() - started;
  ::close(listener);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::errors::printer_unreachable("127.0.0.1", port));
  // Only a lower limit: it proves that the send waited instead of failing at once, without tying
  // the test to an exact duration.
  EXPECT_GE(waited, std::chrono::seconds(4));
}

TEST(TcpTransport, RefusedConnectionContactsNothing) {
  Sink sink("127.0.0.1");
  ASSERT_NE(sink.port(), 0);
  // Loopback is no shop network: the check stops the job before any connect.
  auto result =
      send_to_printer(Connection{Connection::Network{"127.0.0.1", sink.port()}}, drawer_kick);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::errors::invalid_printer(base::InvalidPrinter::not_shop_network));
  // Allows a second for a stray connection to turn up before concluding that none was made.
  EXPECT_FALSE(sink.job(0, std::chrono::seconds(1)).has_value());
}

class PrivateNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below can rely on a
    // working network.
    if (!net.failure().empty()) GTEST_SKIP() << net.failure();
  }
  TestNamespace net;
};

TEST_F(PrivateNetwork, ReceiptAndDrawerReachAPrinterOnThePrivateAddress) {
  Sink sink("0.0.0.0", net.name());
  ASSERT_NE(sink.port(), 0);
  const escpos::Receipt receipt{{escpos::Line{escpos::Line::Pair{"Total", "\u20A6400.00", true}}}};
  // The spaces around the address show that the full job path trims the host too, not just the
  // reader used on loopback.
  const Connection printer{Connection::Network{" " + net.printer_ip() + " ", sink.port()}};
  ASSERT_TRUE(print_job(receipt, printer, PaperWidth::Mm58).has_value());
  ASSERT_TRUE(drawer_job(printer).has_value());
  EXPECT_EQ(sink.job(0), escpos::encode_receipt(receipt, PaperWidth::Mm58));
  EXPECT_EQ(sink.job(1), Bytes(drawer_kick.begin(), drawer_kick.end()));
}

TEST_F(PrivateNetwork, SilentPrinterIsUnreachableAfterTheConnectTimeOut) {
  const auto started = std::chrono::steady_clock::now();
  auto result = send_to_printer(Connection{Connection::Network{" " + net.silent_ip() + " ", 9100}},
                                drawer_kick);
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, base::codes::printer_unreachable);
  // The message names the trimmed host, although the connection was given one with spaces.
  EXPECT_EQ(result.error().message, unreachable(net.silent_ip() + ":9100"));
  // It waited for the connect time-out rather than failing at once.
  EXPECT_GE(waited, std::chrono::seconds(4));
}

}  // namespace
}  // namespace quillon::printer
