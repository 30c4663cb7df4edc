/*
 * Checks which connections pass validation, which refusal the others get, and what a passing one
 * hands on to the transport. A network host is trimmed, read as an address, held against the
 * permitted ranges and only then checked for its port, and the first failure is the one reported.
 * A printer name only has to contain something other than white space. The result carries the
 * trimmed host with its address bytes and port, or the printer name exactly as it was chosen.
 */
#include "printer/validate.hpp"

#include <gtest/gtest.h>

#include "printer/settings.hpp"

namespace quillon::printer {
namespace {

using base::InvalidPrinter;

// The default port is a valid one, so cases that leave it out test the host alone.
Connection net(std::string host, std::uint16_t port = 9100) {
  return Connection{Connection::Network{std::move(host), port}};
}
Connection sys(std::string name) { return Connection{Connection::System{std::move(name)}}; }

TEST(ValidateConnection, Cases) {
  // Holds no refusal, which marks the cases that must pass.
  const std::optional<InvalidPrinter> pass;
  // For text that does not read as a plain address, including forms with brackets, a zone, a
  // prefix length or a leading zero as in 050.
  const auto address = InvalidPrinter::enter_address;
  // For a well-formed address outside the permitted ranges.
  const auto shop = InvalidPrinter::not_shop_network;
  const auto port = InvalidPrinter::enter_port;
  const auto choose = InvalidPrinter::choose_printer;
  struct Case {
    Connection connection;
    std::optional<InvalidPrinter> refusal;
  };
  const Case cases[] = {
      {net("192.168.1.50"), pass},
      {net(" 192.168.1.50 "), pass},
      {net("\n192.168.1.50\n"), pass},
      {net("\u00A0\u3000192.168.0.5\u2029\u0085"), pass},
      {net("192.168.1.050"), address},
      {net("192.168.1"), address},
      {net("192.168.1.50:9100"), address},
      {net("192.168.1.50.1"), address},
      {net("192.168.1.256"), address},
      {net("192.168.1.5a"), address},
      {net("192.168..1"), address},
      {net("1922.168.1.1"), address},
      {net("printer.local"), address},
      {net("[fd00::1]"), address},
      {net("fe80::1%12"), address},
      {net("fd00::1/64"), address},
      {net(""), address},
      {net("   "), address},
      {net("192.168 .1.50"), address},
      {net("fd00::1::2"), address},
      {net("fd00:1:2:3:4:5:6:7:8"), address},
      {net("fd00:1:2:3:4:5:6"), address},
      {net("fd00:12345::1"), address},
      {net("fd00::1:"), address},
      {net(":fd00::1"), address},
      {net("fd00:1:2:3:4:5:6::7"), address},
      {net("8.8.8.8"), shop},
      {net("127.0.0.1"), shop},
      {net("0.0.0.0"), shop},
      {net("255.255.255.255"), shop},
      {net("100.64.0.1"), shop},
      {net("172.15.0.1"), shop},
      {net("172.32.0.1"), shop},
      {net("192.169.0.1"), shop},
      {net("224.0.0.1"), shop},
      {net("::1"), shop},
      {net("::"), shop},
      {net("2001:db8::1"), shop},
      {net("::ffff:192.168.1.50"), shop},
      {net("ff02::1"), shop},
      {net("fec0::1"), shop},
      {net("10.255.255.255"), pass},
      {net("10.0.0.0"), pass},
      {net("192.168.1.255"), pass},
      {net("172.16.0.1"), pass},
      {net("172.31.255.254"), pass},
      {net("169.254.10.20"), pass},
      {net("fd12:3456::7"), pass},
      {net("FD00::1"), pass},
      {net("fc00::"), pass},
      {net("fe80::1"), pass},
      {net("febf:ffff::1"), pass},
      {net("fd00:1:2:3:4:5:6:7"), pass},
      {net("fd00:1:2:3:4:5:192.168.1.1"), pass},
      {net("fd00::10.0.0.1"), pass},
      {net("8.8.8.8", 0), shop},
      {net("printer.local", 0), address},
      {net("10.0.0.1", 0), port},
      {net("10.0.0.1", 1), pass},
      {net("10.0.0.1", 65535), pass},
      {sys(""), choose},
      {sys("   "), choose},
      {sys("\t \u00A0\u00A0"), choose},
      {sys(" Receipt "), pass},
  };
  for (const auto& c : cases) {
    auto result = validate_connection(c.connection);
    // Used in failure messages only; std::get must match the variant held, or it throws.
    const std::string shown = std::holds_alternative<Connection::Network>(c.connection.value)
                                  ? std::get<Connection::Network>(c.connection.value).host
                                  : std::get<Connection::System>(c.connection.value).printerName;
    if (!c.refusal) {
      EXPECT_TRUE(result.has_value()) << "[" << shown << "] " << result.error().message;
    } else {
      ASSERT_FALSE(result.has_value()) << "[" << shown << "]";
      EXPECT_EQ(result.error(), base::errors::invalid_printer(*c.refusal)) << "[" << shown << "]";
    }
  }
}

TEST(ValidateConnection, OnlyTheChosenVariantCounts) {
  // The empty printerName would be refused for a system connection, but the tag chose network, so
  // it must have no effect.
  auto settings = read_printer_settings_value(nlohmann::json::parse(
      R"({"connection":"network","host":"10.0.0.9","port":9100,"printerName":"","paperWidth":"80"})"));
  ASSERT_TRUE(settings.has_value());
  EXPECT_TRUE(validate_connection(settings->connection).has_value());
}

TEST(ValidateConnection, HandsOnWhatItRead) {
  const auto v4 = validate_connection(net("\u00A0 10.0.0.9 ", 9100));
  ASSERT_TRUE(v4.has_value());
  const auto& printer = std::get<NetworkPrinter>(*v4);
  EXPECT_EQ(printer.host, "10.0.0.9");
  EXPECT_FALSE(printer.address.v6);
  // An IPv4 address fills the first four bytes of the array; the rest are not compared.
  EXPECT_EQ((std::array<std::uint8_t, 4>{printer.address.bytes[0], printer.address.bytes[1],
                                         printer.address.bytes[2], printer.address.bytes[3]}),
            (std::array<std::uint8_t, 4>{10, 0, 0, 9}));
  EXPECT_EQ(printer.port, 9100);

  const auto v6 = validate_connection(net("\tfd00::a:1", 1));
  ASSERT_TRUE(v6.has_value());
  const auto& six = std::get<NetworkPrinter>(*v6);
  EXPECT_EQ(six.host, "fd00::a:1");
  EXPECT_TRUE(six.address.v6);
  // Three groups are written out, so the double colon stands for five groups of zeros, or ten
  // bytes. The groups a and 1 then fill the last four bytes as 00 0a 00 01.
  const std::array<std::uint8_t, 16> bytes{0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0a, 0, 1};
  EXPECT_EQ(six.address.bytes, bytes);

  // The spooler gets the name as it was chosen.
  const auto system = validate_connection(sys(" Receipt "));
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(std::get<Connection::System>(*system).printerName, " Receipt ");
}

TEST(ValidateConnection, MessagesAreTheStaffTexts) {
  EXPECT_EQ(validate_connection(sys(" ")).error().message, "Choose a printer.");
  EXPECT_EQ(validate_connection(net("x")).error().message,
            "Enter the printer's IP address, for example 192.168.1.50.");
  EXPECT_EQ(validate_connection(net("8.8.8.8")).error().message,
            "The printer must be on this shop's network: an address starting 192.168., 10. or "
            "172.16. to 172.31.");
  // The address is a permitted one, so port 0 is the only thing left to refuse.
  EXPECT_EQ(validate_connection(net("10.1.1.1", 0)).error().message,
            "Enter the printer's port. Most receipt printers use 9100.");
  EXPECT_EQ(validate_connection(net("10.1.1.1", 0)).error().code, "invalid_printer");
}

TEST(TrimWhiteSpace, KeepsInnerCharacters) {
  // White space beyond ASCII is trimmed at both ends, while the no-break space between the letters
  // stays.
  EXPECT_EQ(trim_white_space("\u2000 a \u00A0 b\u202F\u205F"), "a \u00A0 b");
  EXPECT_EQ(trim_white_space("\u200B"), "\u200B");  // zero-width space is not White_Space
  EXPECT_EQ(trim_white_space(""), "");
  // Bytes are read by their shape alone: a stray byte stays, an overlong space goes.
  EXPECT_EQ(trim_white_space("\x80 a\xE2\x80"), "\x80 a\xE2\x80");
  // C0 A0 has the shape of a two-byte character and E0 80 A0 that of a three-byte one. Their
  // payload bits both come to 0x20, a space, so both are trimmed.
  EXPECT_EQ(trim_white_space("\xC0\xA0z\xE0\x80\xA0"), "z");
}

}  // namespace
}  // namespace quillon::printer
