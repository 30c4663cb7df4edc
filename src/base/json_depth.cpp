/*
 * Holds JSON to json_depth_limit in three ways: while building a value, while only reading text,
 * and over a value that already exists. The two text readers let nlohmann's parser call back at
 * each container it opens, and the walk keeps its own list of containers still to visit. A
 * document of exactly the limit passes in all three.
 */
#include "base/json_depth.hpp"

#include <utility>
#include <vector>

namespace quillon::base {

std::optional<nlohmann::json> parse_json_within_depth(std::string_view text) {
  bool too_deep = false;
  auto keep = [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using event_t = nlohmann::json::parse_event_t;
    // The parser reports the outermost container at depth 0, so a depth of 128 is the 129th level.
    if ((event == event_t::object_start || event == event_t::array_start) &&
        static_cast<std::size_t>(depth) >= json_depth_limit) {
      too_deep = true;
    }
    return !too_deep;
  };
  auto value = nlohmann::json::parse(text, keep, /*allow_exceptions=*/false);
  // The flag is needed beside is_discarded: dropping a deep inner value can still leave a valid
  // outer one.
  if (too_deep || value.is_discarded()) return std::nullopt;
  return value;
}

namespace {

// Reads the document's events and keeps only how deep it is.
struct DepthCheck : nlohmann::json_sax<nlohmann::json> {
  std::size_t depth = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  // Here the outermost container counts as 1. Returning false ends the parse, and sax_parse then
  // returns false.
  bool start_object(std::size_t) override { return ++depth <= json_depth_limit; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return ++depth <= json_depth_limit; }
  bool end_array() override { return --depth, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

}  // namespace

bool json_text_within_depth(std::string_view text) {
  DepthCheck check;
  return nlohmann::json::sax_parse(text, &check);
}

bool json_within_depth(const nlohmann::json& value) {
  // Each entry: a container and its depth (the outermost is 1).
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending;
  if (value.is_structured()) pending.emplace_back(&value, 1);
  while (!pending.empty()) {
    // The entry is copied out, because pop_back destroys it.
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > json_depth_limit) return false;
    for (const auto& child : *node) {
      if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
  }
  return true;
}

}  // namespace quillon::base
