/*
 * Reads the named arguments of a page command and words the refusals for those that do not fit.
 * The readers pass a small decoder to the templates in the header, which look the member up
 * through find_arg and turn a decoder's reason into a refusal. Nothing is sent to the page until a
 * caller hands that refusal to refuse.
 */
#include "commands/args.hpp"

namespace quillon::commands {

namespace {

// Appends the parts in order. Each has to convert to a string_view, so numbers go through
// std::to_string first.
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string text;
  (text.append(std::string_view(parts)), ...);
  return text;
}

}  // namespace

namespace refusals {

Refusal missing(std::string_view command, std::string_view key) {
  return {cat("command \"", command, "\" is missing its argument \"", key, "\"")};
}

Refusal invalid(std::string_view command, std::string_view key, std::string_view reason) {
  return {cat("argument \"", key, "\" of command \"", command, "\" is not valid: ", reason)};
}

Refusal not_json(std::string_view command) {
  return {cat("command \"", command, "\" was given arguments that are not JSON")};
}

}  // namespace refusals

void refuse(const shell::CommandCall& call, const Refusal& refusal) {
  call.responder.reject(nlohmann::json(refusal.text));
}

std::string_view json_kind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::binary:
    // These two kinds leave the switch and share the fallback below. With no default label, a
    // compiler can warn when a kind is not handled.
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "not JSON";
}

namespace {

std::string expected_found(std::string_view expected, const nlohmann::json& found) {
  return cat("expected ", expected, ", found ", json_kind(found));
}

}  // namespace

// The pointer refers into the call's own payload, so it must not outlive the call.
ArgResult<const nlohmann::json*> find_arg(const shell::CommandCall& call, std::string_view key) {
  const auto* payload = std::get_if<nlohmann::json>(&call.payload);
  if (payload == nullptr) return std::unexpected(refusals::not_json(call.name));
  // A payload such as an array or null is treated like an object without the key, so a required
  // reader reports the argument as missing, not as invalid.
  if (!payload->is_object()) return nullptr;
  auto it = payload->find(key);
  if (it == payload->end()) return nullptr;
  return &*it;
}

// An absent member is refused as missing, but a null one reaches the decoder and is refused as
// "expected a string, found null".
ArgResult<std::string> read_string_arg(const shell::CommandCall& call, std::string_view key) {
  return read_decoded_arg<std::string>(
      call, key, [](const nlohmann::json& v) -> std::expected<std::string, std::string> {
        if (!v.is_string()) return std::unexpected(expected_found("a string", v));
        return v.get<std::string>();
      });
}

ArgResult<nlohmann::json> read_json_arg(const shell::CommandCall& call, std::string_view key) {
  // The decoder accepts whatever it is given, so the lookup is the only step that can refuse.
  return read_decoded_arg<nlohmann::json>(
      call, key,
      [](const nlohmann::json& v) -> std::expected<nlohmann::json, std::string> { return v; });
}

ArgResult<nlohmann::json> read_object_arg(const shell::CommandCall& call, std::string_view key) {
  return read_decoded_arg<nlohmann::json>(
      call, key, [](const nlohmann::json& v) -> std::expected<nlohmann::json, std::string> {
        if (!v.is_object()) return std::unexpected(expected_found("an object", v));
        return v;
      });
}

ArgResult<std::optional<nlohmann::json>> read_optional_object_arg(const shell::CommandCall& call,
                                                                  std::string_view key) {
  return read_optional_decoded_arg<nlohmann::json>(
      call, key, [](const nlohmann::json& v) -> std::expected<nlohmann::json, std::string> {
        // Null is turned into none before the decoder runs. The text still mentions it, to tell
        // the page what it may send.
        if (!v.is_object()) return std::unexpected(expected_found("an object or null", v));
        return v;
      });
}

// Stops at the first bad entry and returns no partial list. Entries keep their order, and repeated
// keys are passed on as they are. Positions count from zero: [["a", 1], ["b"]] is refused with
// "entry 1: expected an array of 2 elements, found 1 elements".
std::expected<std::vector<store::StoreEntry>, std::string> decode_entries_arg(
    const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected(expected_found("an array of entries", value));
  std::vector<store::StoreEntry> entries;
  entries.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto& element = value[i];
    if (!element.is_array()) {
      return std::unexpected(cat("entry ", std::to_string(i),
                                 ": expected an array of a key and a value, found ",
                                 json_kind(element)));
    }
    // Has to come before element[0] and element[1] are read, because indexing a const JSON array
    // does not check its bounds.
    if (element.size() != 2) {
      return std::unexpected(cat("entry ", std::to_string(i),
                                 ": expected an array of 2 elements, found ",
                                 std::to_string(element.size()), " elements"));
    }
    if (!element[0].is_string()) {
      return std::unexpected(cat("entry ", std::to_string(i), ": expected a string key, found ",
                                 json_kind(element[0])));
    }
    // Only the key's type is checked; the value may be any JSON, null included.
    entries.push_back({element[0].get<std::string>(), element[1]});
  }
  return entries;
}

}  // namespace quillon::commands
