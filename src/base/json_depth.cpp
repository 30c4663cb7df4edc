#include "base/json_depth.hpp"

#include <utility>
#include <vector>

namespace quillon::base {

std::optional<nlohmann::json> parse_json_within_depth(std::string_view text) {
  bool too_deep = false;
  auto keep = [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using event_t = nlohmann::json::parse_event_t;
    if ((event == event_t::object_start || event == event_t::array_start) &&
        static_cast<std::size_t>(depth) >= json_depth_limit) {
      too_deep = true;
    }
    return !too_deep;
  };
  auto value = nlohmann::json::parse(text, keep, /*allow_exceptions=*/false);
  if (too_deep || value.is_discarded()) return std::nullopt;
  return value;
}

bool json_within_depth(const nlohmann::json& value) {
  // Each entry: a container and its depth (the outermost is 1).
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending;
  if (value.is_structured()) pending.emplace_back(&value, 1);
  while (!pending.empty()) {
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
