/*
 * Encodes receipts and compares the printer bytes with streams written out by hand, once from
 * receipts built in code and once from a JSON fixture. The stream, text and pair helpers keep
 * those cases short, and both sides are turned into hex before they are compared. The later tests
 * take the text steps alone: wrap_text, which splits text into lines of a given width, and the two
 * transliterate functions, which reduce Unicode to what the receipt prints.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "escpos/escpos.hpp"

namespace quillon::escpos {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A byte stream written as pieces: "#1B 40" is hex, anything else is ASCII.
Bytes stream(std::initializer_list<std::string_view> pieces) {
  Bytes out;
  for (auto piece : pieces) {
    // The mark applies to a whole piece, so printed text that starts with # cannot be written as a
    // plain piece.
    if (piece.starts_with('#')) {
      piece.remove_prefix(1);
      for (std::size_t i = 0; i < piece.size();) {
        if (piece[i] == ' ') {
          ++i;
          continue;
        }
        // Takes two digits at a time, so "#1B 40" gives the bytes 0x1B and 0x40. Each byte needs
        // both its digits; stoi throws on a piece that is not hex.
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(piece.substr(i, 2)), nullptr, 16)));
        i += 2;
      }
    } else {
      out.insert(out.end(), piece.begin(), piece.end());
    }
  }
  return out;
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// Gives text such as "1B 40 ", so that a failed comparison shows the bytes in the notation the
// cases use.
std::string hex(const Bytes& bytes) {
  std::string out;
  // Two digits, a space and the terminating zero fill the four bytes exactly.
  char cell[4];
  for (auto b : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", b);
    out += cell;
  }
  return out;
}

Line text(std::string t, Align align = Align::Left, bool bold = false, bool large = false) {
  return Line{Line::Text{std::move(t), align, bold, large}};
}
Line pair(std::string left, std::string right, bool bold = false) {
  return Line{Line::Pair{std::move(left), std::move(right), bold}};
}

// Every stream starts with 1B 40, which resets the printer, and ends with 1D 56 42 03, which feeds
// and cuts. Between them a text line sets alignment (1B 61), bold (1B 45) and, if large, double
// size (1D 21 11), then undoes them in reverse order. That is why a rule after large text is full
// width again. A pair sets bold only.
TEST(EncodeReceipt, WorkedExamples) {
  // Padding that fills the 32 columns of 58 mm paper: "Total" and "N400.00" take 5 + 7 and leave
  // 20, "Paracetamol 500mg" and "1,200.00" take 17 + 8 and leave 7, "(blister)" and "4,500.00"
  // take 9 + 8 and leave 15, and "12,345.00" alone takes 9 and leaves 23.
  const std::string s20 = spaces(20), s7 = spaces(7), s15 = spaces(15), s23 = spaces(23);
  struct Case {
    const char* name;
    Receipt receipt;
    PaperWidth paper;
    Bytes expected;
  };
  // A pair needs at least one space between its sides. 23 + 1 + 8 = 32 still fits one line, but 31
  // + 1 + 9 = 41 does not, so the right side moves to a line of its own. The same rule gives an
  // empty left side a blank line when the right side has 32 characters, but not when it has 31.
  // Large text has half the columns, 16 here: "three times" takes 11, and adding " daily" would
  // make 17.
  const Case cases[] = {
      {"empty 58", {}, PaperWidth::Mm58, stream({"#1B 40 1D 56 42 03"})},
      {"empty 80", {}, PaperWidth::Mm80, stream({"#1B 40 1D 56 42 03"})},
      {"centred bold",
       {{text("Hello", Align::Center, true)}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 61 01 1B 45 01 48 65 6C 6C 6F 0A 1B 45 00 1B 61 00 1D 56 42 03"})},
      {"right large",
       {{text("TOTAL", Align::Right, false, true)}},
       PaperWidth::Mm80,
       stream({"#1B 40 1B 61 02 1B 45 00 1D 21 11 54 4F 54 41 4C 0A 1D 21 00 1B 45 00 1B 61 00 "
               "1D 56 42 03"})},
      {"empty text",
       {{text("")}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 61 00 1B 45 00 0A 1B 45 00 1B 61 00 1D 56 42 03"})},
      {"pair",
       {{pair("Paracetamol 500mg", "1,200.00")}},
       PaperWidth::Mm58,
       stream(
           {"#1B 40 1B 45 00", "Paracetamol 500mg", s7, "1,200.00", "#0A 1B 45 00 1D 56 42 03"})},
      {"bold pair with naira",
       {{pair("Total", "\u20A6400.00", true)}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 45 01 54 6F 74 61 6C", s20,
               "#4E 34 30 30 2E 30 30 0A 1B 45 00 1D 56 42 03"})},
      {"pair, left wraps",
       {{pair("Amoxicillin 500mg capsules x 21 (blister)", "4,500.00")}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 45 00", "Amoxicillin 500mg capsules x 21", "#0A", "(blister)", s15,
               "4,500.00", "#0A 1B 45 00 1D 56 42 03"})},
      {"pair, right on its own line",
       {{pair("Ciprofloxacin 500mg tablets x10", "12,345.00")}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 45 00", "Ciprofloxacin 500mg tablets x10", "#0A", s23, "12,345.00",
               "#0A 1B 45 00 1D 56 42 03"})},
      {"long word cut",
       {{text("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 end")}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 61 00 1B 45 00", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "#0A", "6789 end",
               "#0A 1B 45 00 1B 61 00 1D 56 42 03"})},
      {"large wraps at half",
       {{text("Take one tablet three times daily after meals", Align::Left, false, true)}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 61 00 1B 45 00 1D 21 11", "Take one tablet", "#0A", "three times", "#0A",
               "daily after", "#0A", "meals", "#0A 1D 21 00 1B 45 00 1B 61 00 1D 56 42 03"})},
      {"feeds and rules",
       {{Line{Line::Feed{0}}, Line{Line::Feed{}}, Line{Line::Rule{}}}},
       PaperWidth::Mm80,
       stream({"#1B 40 1B 64 00 1B 64 01", std::string(48, '-'), "#0A 1D 56 42 03"})},
      {"rule after large text stays full width",
       {{text("X", Align::Left, false, true), Line{Line::Rule{}}}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 61 00 1B 45 00 1D 21 11 58 0A 1D 21 00 1B 45 00 1B 61 00",
               std::string(32, '-'), "#0A 1D 56 42 03"})},
      {"line break prints ? on the same line",
       {{text("a\nb")}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 61 00 1B 45 00", "a?b", "#0A 1B 45 00 1B 61 00 1D 56 42 03"})},
      {"only combining marks print one empty line",
       {{text("\u0301\u0300")}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 61 00 1B 45 00 0A 1B 45 00 1B 61 00 1D 56 42 03"})},
      {"pair joined by exactly one space",
       {{pair(std::string(23, 'L'), "12345678")}},
       PaperWidth::Mm58,
       stream(
           {"#1B 40 1B 45 00", std::string(23, 'L'), " ", "12345678", "#0A 1B 45 00 1D 56 42 03"})},
      {"pair with empty left, short right",
       {{pair("", std::string(31, 'R'))}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 45 00", " ", std::string(31, 'R'), "#0A 1B 45 00 1D 56 42 03"})},
      {"pair with empty left, full-width right",
       {{pair("", std::string(32, 'R'))}},
       PaperWidth::Mm58,
       stream({"#1B 40 1B 45 00 0A", std::string(32, 'R'), "#0A 1B 45 00 1D 56 42 03"})},
      {"bold pair, right longer than the line stays whole",
       {{pair("Left", std::string(40, 'R'), true)}},
       PaperWidth::Mm58,
       stream(
           {"#1B 40 1B 45 01", "Left", "#0A", std::string(40, 'R'), "#0A 1B 45 00 1D 56 42 03"})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(encode_receipt(c.receipt, c.paper)), hex(c.expected)) << c.name;
  }
}

// The till pages build this receipt for their worked example of an offline
// sale; the page suite checks it is what they print.
TEST(EncodeReceipt, PageReceiptFixture) {
  std::ifstream file(QLN_FIXTURES_DIR "/receipts/offline-sale.json");
  // Stops before the parse, which would throw on a file that could not be opened.
  ASSERT_TRUE(file) << "missing fixture";
  auto receipt = read_receipt_value(nlohmann::json::parse(file));
  ASSERT_TRUE(receipt) << receipt.error();
  // The codes before and after a centred line that is neither bold nor large.
  const std::string centre = "#1B 61 01 1B 45 00", done = "#0A 1B 45 00 1B 61 00";
  // 80 mm paper has 48 columns, and the padding of each pair fills them: "Paracetamol" 11 + 31 +
  // 6, "Vitamin C x2" 12 + 28 + 8, "Total" 5 + 34 + 9, "Cash" 4 + 35 + 9, "Change" 6 + 35 + 7. The
  // naira sign is printed as N, one column wide.
  const Bytes expected = stream({
      "#1B 40",
      "#1B 61 01 1B 45 01 1D 21 11",
      "Victoria Island",
      "#0A 1D 21 00 1B 45 00 1B 61 00",
      centre,
      "Sale VI-T2-0007",
      done,
      centre,
      "14 Dec 2026, 14:05",
      done,
      std::string(48, '-'),
      "#0A",
      "#1B 45 00",
      "Paracetamol",
      spaces(31),
      "200.00",
      "#0A 1B 45 00",
      "#1B 45 00",
      "Vitamin C x2",
      spaces(28),
      "1,300.00",
      "#0A 1B 45 00",
      std::string(48, '-'),
      "#0A",
      "#1B 45 01",
      "Total",
      spaces(34),
      "N1,500.00",
      "#0A 1B 45 00",
      "#1B 45 00",
      "Cash",
      spaces(35),
      "N1,500.00",
      "#0A 1B 45 00",
      "#1B 45 00",
      "Change",
      spaces(35),
      "N500.00",
      "#0A 1B 45 00",
      std::string(48, '-'),
      "#0A",
      centre,
      "Served on Till 2 - offline",
      done,
      centre,
      "Thank you. Keep this receipt for returns.",
      done,
      "#1D 56 42 03",
  });
  EXPECT_EQ(hex(encode_receipt(*receipt, PaperWidth::Mm80)), hex(expected));
}

TEST(WrapText, Cases) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    std::size_t width;
    Lines expected;
  };
  // Runs of blanks shrink to one space, and text without words still gives one empty line. At
  // width 9, "aaaa bbbb" fits exactly, while one more letter moves the second word down. A word
  // longer than the width starts on a new line and is cut there; its remainder can share a line
  // with the next word, as in "w x".
  const Case cases[] = {
      {"", 32, {""}},
      {"    ", 32, {""}},
      {"  a   b  ", 32, {"a b"}},
      {std::string(32, 'w'), 32, {std::string(32, 'w')}},
      {std::string(33, 'w') + " x", 32, {std::string(32, 'w'), "w x"}},
      {"aaaa bbbb", 9, {"aaaa bbbb"}},
      {"aaaa bbbbb", 9, {"aaaa", "bbbbb"}},
      {"ab abcdefghij", 4, {"ab", "abcd", "efgh", "ij"}},
      {"a\tb", 32, {"a b"}},
      {"... ...", 3, {"...", "..."}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.expected) << c.text;
}

TEST(Transliterate, Texts) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Combining marks vanish, so a letter followed by an accent prints as the bare letter. A valid
  // character without a mapping gives one ?, whatever its length in bytes: the five bytes from
  // \x7F to \x9F are three characters. Bytes that are not valid UTF-8 give one ? each, so a
  // cut-off \xE2\x82 gives two and an encoded surrogate three.
  const Case cases[] = {
      {"Caf\u00E9 \u2013 \u20A61,500", "Cafe - N1,500"},
      {"e\u0301", "e"},
      {"\u1EB9\u0300", "e"},
      {"\u1EB8\u0300k\u1ECD\u0301", "Eko"},
      {"\u201CSpecial\u201D", "\"Special\""},
      {"\u2018\u2019", "''"},
      {"\u2026", "..."},
      {"\u00C0\u00CA\u00D1\u00E7\u00A3\u00B0", "??????"},
      {"\u0301\u0302\u036F", ""},
      {"a\tb", "a b"},
      {"\n", "?"},
      {"\r\n", "??"},
      {"Paracetamol 500 mg \u00D72", "Paracetamol 500 mg x2"},
      {"\U0001F600\uFE0F", "??"},
      {"", ""},
      {"~ !", "~ !"},
      {std::string("\x7F\xC2\x80\xC2\x9F", 5), "???"},
      {"\xFF", "?"},
      {"\xC3", "?"},
      {"\xE2\x82", "??"},
      {"\xED\xA0\x80", "???"},
      {"\xC0\xA0", "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(transliterate_text(c.input), c.expected) << c.input;
}

TEST(Transliterate, WholeTable) {
  // Every mapped character, and the characters just around each range.
  struct Case {
    char32_t c;
    std::string_view expected;
  };
  // Capitals and small letters are not mapped alike: 0xEA lies in the small e range from 0xE8 to
  // 0xEB, but the capital 0xCA gives ?. Combining marks from 0x0300 to 0x036F give an empty
  // string, and their neighbours 0x02FF and 0x0370 give ?. Among control characters, tab becomes a
  // space while line feed, carriage return and zero become ?.
  const Case cases[] = {
      {0x20, " "},    {0x7E, "~"},   {0x1F, "?"},   {0x7F, "?"},     {0x09, " "},   {0xA0, " "},
      {0xB7, "-"},    {0x2013, "-"}, {0x2014, "-"}, {0x2022, "-"},   {0x2212, "-"}, {0xC8, "E"},
      {0xC9, "E"},    {0x1EB8, "E"}, {0xCA, "?"},   {0xD2, "O"},     {0xD3, "O"},   {0x1ECC, "O"},
      {0xD4, "?"},    {0xD7, "x"},   {0xDF, "?"},   {0xE0, "a"},     {0xE4, "a"},   {0xE5, "?"},
      {0xE7, "?"},    {0xE8, "e"},   {0xEB, "e"},   {0x1EB9, "e"},   {0xEC, "i"},   {0xEF, "i"},
      {0xF0, "?"},    {0xF1, "?"},   {0xF2, "o"},   {0xF6, "o"},     {0xF7, "?"},   {0x1ECD, "o"},
      {0xF8, "?"},    {0xF9, "u"},   {0xFC, "u"},   {0xFD, "?"},     {0x1E62, "S"}, {0x1E63, "s"},
      {0x1EBA, "?"},  {0x1ECB, "?"}, {0x2018, "'"}, {0x2019, "'"},   {0x201A, "?"}, {0x201C, "\""},
      {0x201D, "\""}, {0x201E, "?"}, {0x2015, "?"}, {0x2026, "..."}, {0x2025, "?"}, {0x20A6, "N"},
      {0x20AC, "?"},  {0x0300, ""},  {0x036F, ""},  {0x0370, "?"},   {0x02FF, "?"}, {0x0A, "?"},
      {0x0D, "?"},    {0x00, "?"},   {0x9F, "?"},   {0x1F600, "?"},  {0xA3, "?"},
  };
  // The message gives the code point in hex, as the table writes it; the cast is needed because a
  // char stream does not print char32_t.
  for (const auto& c : cases)
    EXPECT_EQ(transliterate_char(c.c), c.expected) << std::hex << static_cast<unsigned>(c.c);
}

}  // namespace
}  // namespace quillon::escpos
