#pragma once
// Receipts as pages lay them out, and the ESC/POS byte stream a receipt printer
// takes for them: the receipt record and its JSON reading, the encoder with its
// word wrap, and the reduction of every text to printable ASCII.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon::escpos {

// Order numbers are the bytes sent with ESC a.
enum class Align : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct Line {
  struct Text {
    std::string text;
    Align align = Align::Left;
    bool bold = false;
    bool large = false;
    bool operator==(const Text&) const = default;
  };
  struct Pair {
    std::string left;
    std::string right;
    bool bold = false;
    bool operator==(const Pair&) const = default;
  };
  struct Rule {
    bool operator==(const Rule&) const = default;
  };
  struct Feed {
    std::uint8_t lines = 1;
    bool operator==(const Feed&) const = default;
  };

  std::variant<Text, Pair, Rule, Feed> value;
  bool operator==(const Line&) const = default;
};

struct Receipt {
  std::vector<Line> lines;
  bool operator==(const Receipt&) const = default;
};

// Roll width; the encoder lays lines out for its columns.
enum class PaperWidth { Mm58, Mm80 };
inline constexpr std::size_t columns(PaperWidth paper) {
  return paper == PaperWidth::Mm58 ? 32 : 48;
}

// Reads a receipt in its object form ({"lines":[…]}) or array form ([[…]]).
// A refusal carries the reader's reason.
std::expected<Receipt, std::string> read_receipt_value(const nlohmann::json& value);

// The whole stream for one receipt: ESC @, the lines, a partial cut. Never fails.
std::vector<std::uint8_t> encode_receipt(const Receipt& receipt, PaperWidth paper);

// Greedy word wrap of printable ASCII text; never empty, width at least 1.
std::vector<std::string> wrap_text(std::string_view text, std::size_t width);

// One Unicode scalar value as zero, one or three printable ASCII characters.
std::string_view transliterate_char(char32_t c);
// UTF-8 text as printable ASCII; a byte that is not valid UTF-8 prints as "?".
std::string transliterate_text(std::string_view text);

}  // namespace quillon::escpos
