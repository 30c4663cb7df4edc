/*
 * Pins down the JSON form of the printer settings: what is accepted, what is refused and why, and
 * the exact text written. The accepted and refused samples go through both the reader of a parsed
 * JSON value and the parser of raw text, and the two must agree. Rules about the document itself,
 * such as repeated keys and trailing text, are checked on the text parser alone, because a parsed
 * value no longer shows a repeat. Reading looks at shape only: port 0 or an empty printer name is
 * accepted here and left to the connection check.
 */
#include "printer/settings.hpp"

#include <gtest/gtest.h>

namespace quillon::printer {
namespace {

using nlohmann::json;

PrinterSettings network(std::string host, std::uint16_t port, PaperWidth paper, bool drawer) {
  return {Connection{Connection::Network{std::move(host), port}}, paper, drawer};
}
PrinterSettings system(std::string name, PaperWidth paper, bool drawer) {
  return {Connection{Connection::System{std::move(name)}}, paper, drawer};
}

TEST(ReadPrinterSettings, AcceptedValues) {
  struct Case {
    const char* text;
    PrinterSettings expected;
  };
  // The connection may be given by name or by index, 0 for system and 1 for network, and the paper
  // width as a string or as an object with the width as its one key and null as its value. Key
  // order does not matter, and a missing cashDrawer reads as false. Keys of the variant that was
  // not chosen are ignored whatever their type, so printerName 5 does no harm beside a network
  // connection. Spaces in names are kept.
  const Case cases[] = {
      {R"({"connection":1,"host":"192.168.1.50","port":9100,"paperWidth":"80"})",
       network("192.168.1.50", 9100, PaperWidth::Mm80, false)},
      {R"({"connection":"system","printerName":"","paperWidth":"58"})",
       system("", PaperWidth::Mm58, false)},
      {R"({"paperWidth":{"58":null},"cashDrawer":true,"printerName":" Receipt ","connection":0})",
       system(" Receipt ", PaperWidth::Mm58, true)},
      {R"({"connection":"network","host":"anything","port":0,"paperWidth":"80","printerName":5})",
       network("anything", 0, PaperWidth::Mm80, false)},
      {R"({"connection":"system","printerName":"P","host":7,"paperWidth":"80","note":"x"})",
       system("P", PaperWidth::Mm80, false)},
      {R"({"connection":"network","host":"h","port":65535,"paperWidth":"58","cashDrawer":false})",
       network("h", 65535, PaperWidth::Mm58, false)},
  };
  for (const auto& c : cases) {
    auto read = read_printer_settings_value(json::parse(c.text));
    // The streamed read.error() is evaluated only when the assertion fails, so it is not called on
    // a result that holds a value.
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error();
    EXPECT_EQ(*read, c.expected) << c.text;
    auto parsed = parse_printer_settings(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(ReadPrinterSettings, RefusedValues) {
  struct Case {
    const char* text;
    // Text the reason must contain somewhere: the key when it is missing or has the wrong type, or
    // the rejected value when it is a string that is not known, as with 80mm.
    const char* reason_mentions;
  };
  // Names are matched exactly, so "Network" with a capital and " 80" with a space are refused.
  // Index 2, -1 and 1.5 fall outside the two connection kinds. A port must be a whole number from
  // 0 to 65535: 65535 is accepted in the table above and 65536 is refused here. An explicit null
  // is not the same as a missing key: without cashDrawer the settings load, with null they do not.
  const Case cases[] = {
      {R"([])", ""},
      {R"(null)", ""},
      {R"("network")", ""},
      {R"({"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":"Network","host":"h","port":1,"paperWidth":"80"})", "Network"},
      {R"({"connection":2,"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":-1,"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":1.5,"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":null,"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":true,"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":["network"],"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":{},"host":"h","port":1,"paperWidth":"80"})", "connection"},
      {R"({"connection":"network","host":"h","port":1})", "paperWidth"},
      {R"({"connection":"network","host":"h","port":1,"paperWidth":"80mm"})", "80mm"},
      {R"({"connection":"network","host":"h","port":1,"paperWidth":" 80"})", "80"},
      {R"({"connection":"network","host":"h","port":1,"paperWidth":80})", "paperWidth"},
      {R"({"connection":"network","host":"h","port":1,"paperWidth":{"80":1}})", "paperWidth"},
      {R"({"connection":"network","host":"h","port":1,"paperWidth":{"80":null,"58":null}})",
       "paperWidth"},
      {R"({"connection":"network","host":"h","port":1,"paperWidth":"80","cashDrawer":null})",
       "cashDrawer"},
      {R"({"connection":"network","host":"h","port":1,"paperWidth":"80","cashDrawer":"true"})",
       "cashDrawer"},
      {R"({"connection":"network","port":1,"paperWidth":"80"})", "host"},
      {R"({"connection":"network","host":5,"port":1,"paperWidth":"80"})", "host"},
      {R"({"connection":"network","host":"h","paperWidth":"80"})", "port"},
      {R"({"connection":"network","host":"h","port":"9100","paperWidth":"80"})", "port"},
      {R"({"connection":"network","host":"h","port":9100.5,"paperWidth":"80"})", "port"},
      {R"({"connection":"network","host":"h","port":-1,"paperWidth":"80"})", "port"},
      {R"({"connection":"network","host":"h","port":65536,"paperWidth":"80"})", "port"},
      {R"({"connection":"system","paperWidth":"80"})", "printerName"},
      {R"({"connection":"system","printerName":null,"paperWidth":"80"})", "printerName"},
      // One refusal, in order: a bad paper or drawer value before anything else.
      {R"({"connection":"bogus","paperWidth":"90"})", "90"},
      {R"({"connection":"bogus","paperWidth":"80","cashDrawer":0})", "cashDrawer"},
      {R"({"connection":"bogus"})", "paperWidth"},
      {R"({"connection":"bogus","paperWidth":"80"})", "bogus"},
  };
  for (const auto& c : cases) {
    auto read = read_printer_settings_value(json::parse(c.text));
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_NE(read.error().find(c.reason_mentions), std::string::npos)
        << c.text << ": " << read.error();
    // The text parser only has to refuse as well; its reason is not compared.
    EXPECT_FALSE(parse_printer_settings(c.text).has_value()) << c.text;
  }
}

TEST(ParsePrinterSettings, DocumentRules) {
  const std::string object = R"({"connection":"system","printerName":"P","paperWidth":"80"})";
  struct Case {
    // Owns its text, because several cases are joined from pieces at run time and a plain pointer
    // into such a temporary would dangle once the table is built.
    std::string text;
    bool accepted;
  };
  // White space may surround the object, but a byte order mark, a comma or a second object may
  // not. A key that is used must not appear twice, even with equal values, as the two paperWidth
  // 80 entries show, and the same holds inside the object form of the width. An unknown key such
  // as note may repeat. The byte 0xFF cannot occur in UTF-8, so it spoils the document even inside
  // a string.
  const Case cases[] = {
      {object, true},
      {" \t\r\n" + object + "\n   ", true},
      {object + "\n  x", false},
      {object + object, false},
      {object + ",", false},
      {"\xEF\xBB\xBF" + object, false},
      {"", false},
      {"{", false},
      {R"({"connection":"system","printerName":"P","paperWidth":"80","note":1,"note":2})", true},
      {R"({"connection":"system","connection":"system","printerName":"P","paperWidth":"80"})",
       false},
      {R"({"connection":"system","printerName":"P","paperWidth":"80","paperWidth":"80"})", false},
      {R"({"connection":"system","printerName":"P","paperWidth":"80","cashDrawer":true,"cashDrawer":true})",
       false},
      {R"({"connection":"system","printerName":"P","printerName":"Q","paperWidth":"80"})", false},
      // A repeat of the variant the tag did not choose is an ignored key.
      {R"({"connection":"system","printerName":"P","host":"a","host":"b","paperWidth":"80"})",
       true},
      {R"({"connection":"network","host":"a","port":1,"port":2,"paperWidth":"80"})", false},
      {R"({"connection":"network","host":"a","port":1,"paperWidth":{"80":null,"80":null}})", false},
      {std::string(R"({"connection":"system","printerName":"P)") + "\xFF" +
           R"(","paperWidth":"80"})",
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_printer_settings(c.text).has_value(), c.accepted) << c.text;
}

TEST(WritePrinterSettings, CompactAndPrettyForms) {
  struct Case {
    PrinterSettings settings;
    std::string compact;
    std::string pretty;
  };
  const Case cases[] = {
      {network("192.168.1.50", 9100, PaperWidth::Mm80, true),
       R"({"connection":"network","host":"192.168.1.50","port":9100,"paperWidth":"80","cashDrawer":true})",
       "{\n  \"connection\": \"network\",\n  \"host\": \"192.168.1.50\",\n  \"port\": 9100,\n"
       "  \"paperWidth\": \"80\",\n  \"cashDrawer\": true\n}"},
      {system(" Receipt ", PaperWidth::Mm58, false),
       R"({"connection":"system","printerName":" Receipt ","paperWidth":"58","cashDrawer":false})",
       "{\n  \"connection\": \"system\",\n  \"printerName\": \" Receipt \",\n"
       "  \"paperWidth\": \"58\",\n  \"cashDrawer\": false\n}"},
      {system("q\"b\\s/\b\t\n\f\r\x01\x1f\x7f\u00e9\u20a6", PaperWidth::Mm58, false),
       std::string(R"({"connection":"system","printerName":"q\"b\\s/\b\t\n\f\r\u0001\u001f)") +
           "\x7f\u00e9\u20a6" + R"(","paperWidth":"58","cashDrawer":false})",
       std::string("{\n  \"connection\": \"system\",\n  \"printerName\": "
                   R"("q\"b\\s/\b\t\n\f\r\u0001\u001f)") +
           "\x7f\u00e9\u20a6\",\n  \"paperWidth\": \"58\",\n  \"cashDrawer\": false\n}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_printer_settings(c.settings), c.compact);
    EXPECT_EQ(write_printer_settings_pretty(c.settings), c.pretty);
    // Reading the written text back shows that the escapes lose nothing. Only the pretty form
    // makes this round trip; the compact one is compared as text alone.
    auto back = parse_printer_settings(write_printer_settings_pretty(c.settings));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.settings);
  }
}

}  // namespace
}  // namespace quillon::printer
