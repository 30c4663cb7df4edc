/*
 * Turns a receipt into printer bytes by sending each line's variant to the matching encode
 * overload, all appending to one buffer. Text is first reduced to printable ASCII, so a byte count
 * equals a column count when wrapping and padding. Overloads that change a print mode set it back
 * before returning, so no style leaks into the next line.
 */
#include <algorithm>
#include <utility>

#include "escpos/escpos.hpp"

namespace quillon::escpos {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t GS = 0x1D;
constexpr std::uint8_t LF = 0x0A;

// Byte by byte: g++ 12 at -O3 reports a false overflow for a range insert here.
void put(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) out.push_back(b);
}

void put_line(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(LF);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void encode(Bytes& out, const Line::Text& line, std::size_t cols) {
  put(out, {ESC, 'a', static_cast<std::uint8_t>(line.align)});
  put(out, {ESC, 'E', static_cast<std::uint8_t>(line.bold ? 1 : 0)});
  if (line.large) put(out, {GS, '!', 0x11});
  // Double-size characters take two columns each, so 32 columns hold 16 of them.
  for (const auto& row : wrap_text(transliterate_text(line.text), line.large ? cols / 2 : cols))
    put_line(out, row);
  if (line.large) put(out, {GS, '!', 0x00});
  put(out, {ESC, 'E', 0x00, ESC, 'a', 0x00});
}

// The right text shares the last row of the left text if at least one space fits between them.
// With 32 columns, 10 characters left and 5 right, 17 spaces fill the gap. Otherwise it gets its
// own right-aligned row, unpadded and unwrapped if wider than the paper.
void encode(Bytes& out, const Line::Pair& line, std::size_t cols) {
  put(out, {ESC, 'E', static_cast<std::uint8_t>(line.bold ? 1 : 0)});
  const std::string right = transliterate_text(line.right);
  auto rows = wrap_text(transliterate_text(line.left), cols);
  // back() is valid because wrap_text returns at least one row, even for empty text.
  std::string last = std::move(rows.back());
  rows.pop_back();
  for (const auto& row : rows) put_line(out, row);
  if (last.size() + 1 + right.size() <= cols) {
    put_line(out, last + std::string(cols - last.size() - right.size(), ' ') + right);
  } else {
    put_line(out, last);
    const std::size_t pad = right.size() < cols ? cols - right.size() : 0;
    put_line(out, std::string(pad, ' ') + right);
  }
  put(out, {ESC, 'E', 0x00});
}

void encode(Bytes& out, const Line::Rule&, std::size_t cols) {
  put_line(out, std::string(cols, '-'));
}

void encode(Bytes& out, const Line::Feed& line, std::size_t) { put(out, {ESC, 'd', line.lines}); }

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  std::vector<std::string> lines;
  std::string current;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && !is_space(text[end])) ++end;
    std::string_view word = text.substr(i, end - i);
    i = end;
    if (word.empty()) continue;
    // An overlong word starts on a fresh row and is cut into full-width pieces. At width 5, "ab
    // fghijklm" gives "ab", "fghij", "klm"; later words may still join the tail.
    if (word.size() > width) {
      if (!current.empty()) lines.push_back(std::exchange(current, {}));
      while (word.size() > width) {
        lines.emplace_back(word.substr(0, width));
        word.remove_prefix(width);
      }
      current = word;
    } else if (current.empty()) {
      current = word;
    } else if (current.size() + 1 + word.size() <= width) {
      current += ' ';
      current += word;
    } else {
      lines.push_back(std::exchange(current, std::string(word)));
    }
  }
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

std::vector<std::uint8_t> encode_receipt(const Receipt& receipt, PaperWidth paper) {
  const std::size_t cols = columns(paper);
  Bytes out;
  put(out, {ESC, '@'});
  // A new alternative in Line needs its own encode overload, or this visit does not compile.
  for (const auto& line : receipt.lines)
    std::visit([&](const auto& variant) { encode(out, variant, cols); }, line.value);
  put(out, {GS, 'V', 0x42, 0x03});
  return out;
}

}  // namespace quillon::escpos
