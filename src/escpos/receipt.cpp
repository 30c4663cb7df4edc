/*
 * Turns an already parsed JSON value into a Receipt, or into a text that says why it was refused.
 * The receipt and each of its lines may be written as an object by key or as an array by position.
 * read_receipt_value walks the lines in order, read_line picks a reader by kind, and the readers
 * take their fields through Fields, so both shapes share one path. The first refusal ends the read
 * and is passed up as the result, so a partly read receipt is not returned.
 */
#include <array>
#include <optional>

#include "escpos/escpos.hpp"

namespace quillon::escpos {

namespace {

using nlohmann::json;
using Refusal = std::unexpected<std::string>;

template <class T>
using Read = std::expected<T, std::string>;

// read_line compares against these by index, so a change of order here must be matched in its
// branches.
constexpr std::array<std::string_view, 4> line_kinds{"text", "pair", "rule", "feed"};
// read_align casts the position of a name to Align, so this order has to follow the enumerators'
// values.
constexpr std::array<std::string_view, 3> align_names{"left", "center", "right"};

Refusal unknown(std::string_view what, std::string_view got, std::string_view accepted) {
  return Refusal("unknown " + std::string(what) + " \"" + std::string(got) +
                 "\", expected one of " + std::string(accepted));
}

Read<std::string> read_string(const json& v, std::string_view key) {
  if (!v.is_string()) return Refusal("\"" + std::string(key) + "\" must be a string");
  return v.get<std::string>();
}

Read<bool> read_bool(const json& v, std::string_view key) {
  if (!v.is_boolean()) return Refusal("\"" + std::string(key) + "\" must be true or false");
  return v.get<bool>();
}

Read<std::uint8_t> read_count(const json& v) {
  // Signed integers count too: values built in code are signed.
  const bool whole =
      v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
  // -1 fails the sign test and 2.0 is a float, so neither is whole. 256 is whole but would wrap to
  // 0 in a uint8_t, hence the upper limit.
  if (!whole || v.get<std::uint64_t>() > 255)
    return Refusal("\"lines\" must be a whole number from 0 to 255");
  return static_cast<std::uint8_t>(v.get<std::uint64_t>());
}

// "left", or the one-member form {"left":null}.
Read<Align> read_align(const json& v) {
  std::string name;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    name = v.begin().key();
  } else {
    return Refusal("\"align\" must be \"left\", \"center\" or \"right\"");
  }
  // The matching index becomes the enumerator: "center" is found at 1 and gives
  // static_cast<Align>(1). The match is exact, so "Center" is refused.
  for (std::size_t i = 0; i < align_names.size(); ++i)
    if (name == align_names[i]) return static_cast<Align>(i);
  return unknown("align", name, "\"left\", \"center\", \"right\"");
}

// The variant's fields in their order, from an object by key or from an array
// by position; absent optional fields keep their defaults.
class Fields {
 public:
  Fields(const json& line, bool array) : line_(line), array_(array) {}

  const json* get(std::size_t index, std::string_view key) const {
    // Element 0 of an array line is the kind, so field n sits at element n + 1: in
    // ["pair","Total","5.00"] field 1 is "5.00". Null means the field is absent; a JSON null that
    // is present is returned and then refused by the reader's type check.
    if (array_) return index + 1 < line_.size() ? &line_[index + 1] : nullptr;
    auto it = line_.find(key);
    return it == line_.end() ? nullptr : &*it;
  }
  Read<const json*> need(std::size_t index, std::string_view key) const {
    if (const json* v = get(index, key)) return v;
    return Refusal("missing field \"" + std::string(key) + "\"");
  }
  // An array line may hold at most this many fields after its kind.
  bool fits(std::size_t fields) const { return !array_ || line_.size() - 1 <= fields; }

 private:
  // Held by reference, so the JSON line must outlive this object and the pointers that get and
  // need hand out.
  const json& line_;
  bool array_;
};

// Stores a read field, or hands back the reader's reason.
template <class T>
std::optional<std::string> into(T& target, Read<T> read) {
  // An empty optional means success, so the callers' "if (auto e = ...)" is entered only on
  // failure, and the target then keeps its former value.
  if (!read) return std::move(read.error());
  target = std::move(*read);
  return std::nullopt;
}

// Only the text is required. Unknown keys in an object line go unnoticed, because fits limits
// arrays only.
Read<Line> read_text(const Fields& f) {
  if (!f.fits(4)) return Refusal("a text line holds at most four fields");
  Line::Text line;
  auto text = f.need(0, "text");
  if (!text) return Refusal(text.error());
  // The first star opens the expected, the second follows its pointer, which need has already
  // found to be non-null.
  if (auto e = into(line.text, read_string(**text, "text"))) return Refusal(*e);
  if (const json* v = f.get(1, "align"))
    if (auto e = into(line.align, read_align(*v))) return Refusal(*e);
  // Positions cannot be skipped, so an array that sets bold must give align as well:
  // ["text","Hi","left",true].
  if (const json* v = f.get(2, "bold"))
    if (auto e = into(line.bold, read_bool(*v, "bold"))) return Refusal(*e);
  if (const json* v = f.get(3, "large"))
    if (auto e = into(line.large, read_bool(*v, "large"))) return Refusal(*e);
  return Line{line};
}

// Both sides are required, and a missing left is reported before a missing right.
Read<Line> read_pair(const Fields& f) {
  if (!f.fits(3)) return Refusal("a pair line holds at most three fields");
  Line::Pair line;
  auto left = f.need(0, "left");
  if (!left) return Refusal(left.error());
  if (auto e = into(line.left, read_string(**left, "left"))) return Refusal(*e);
  auto right = f.need(1, "right");
  if (!right) return Refusal(right.error());
  if (auto e = into(line.right, read_string(**right, "right"))) return Refusal(*e);
  if (const json* v = f.get(2, "bold"))
    if (auto e = into(line.bold, read_bool(*v, "bold"))) return Refusal(*e);
  return Line{line};
}

// ["feed",3] stores 3, while ["feed"] alone keeps the default of Line::Feed.
Read<Line> read_feed(const Fields& f) {
  if (!f.fits(1)) return Refusal("a feed line holds at most one field");
  Line::Feed line;
  if (const json* v = f.get(0, "lines"))
    if (auto e = into(line.lines, read_count(*v))) return Refusal(*e);
  return Line{line};
}

Read<Line> read_line(const json& v) {
  const bool array = v.is_array();
  if (!array && !v.is_object()) return Refusal("a line must be an object or an array");
  // Stays null for an empty array as well as for an object without the key, so both get the same
  // refusal.
  const json* kind = nullptr;
  if (array) {
    if (!v.empty()) kind = &v[0];
  } else if (auto it = v.find("kind"); it != v.end()) {
    kind = &*it;
  }
  if (!kind) return Refusal("missing field \"kind\"");
  if (!kind->is_string()) return Refusal("\"kind\" must be a string");
  // get_ref throws on a value of another type, so the string check has to come first.
  const auto& name = kind->get_ref<const std::string&>();
  const Fields fields(v, array);
  if (name == line_kinds[0]) return read_text(fields);
  if (name == line_kinds[1]) return read_pair(fields);
  if (name == line_kinds[2]) {
    // Only an array can fail here: ["rule",1] is refused, but an object with extra keys passes.
    if (!fields.fits(0)) return Refusal("a rule line holds no fields");
    return Line{Line::Rule{}};
  }
  if (name == line_kinds[3]) return read_feed(fields);
  return unknown("kind", name, "\"text\", \"pair\", \"rule\", \"feed\"");
}

}  // namespace

std::expected<Receipt, std::string> read_receipt_value(const json& value) {
  const json* lines = nullptr;
  if (value.is_object()) {
    auto it = value.find("lines");
    if (it == value.end()) return Refusal("missing field \"lines\"");
    lines = &*it;
  } else if (value.is_array()) {
    // The single element is itself the array of lines, so the shortest text receipt in array form
    // is [[["text","Hi"]]].
    if (value.size() != 1) return Refusal("a receipt array holds exactly one element");
    lines = &value[0];
  } else {
    return Refusal("a receipt must be an object or an array");
  }
  // An empty array passes and gives a receipt with no lines.
  if (!lines->is_array()) return Refusal("\"lines\" must be an array");
  Receipt receipt;
  receipt.lines.reserve(lines->size());
  for (std::size_t i = 0; i < lines->size(); ++i) {
    auto line = read_line((*lines)[i]);
    if (!line) return Refusal("line " + std::to_string(i) + ": " + line.error());
    receipt.lines.push_back(std::move(*line));
  }
  return receipt;
}

}  // namespace quillon::escpos
