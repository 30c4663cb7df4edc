#pragma once
// Readers for a command's named page arguments. Each looks its key up in the
// call's argument object; when it cannot, it gives the shell's plain-text
// refusal, which rejects the call as a JSON string (never as a CommandError).

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_call.hpp"
#include "store/store.hpp"

namespace quillon::commands {

// A call refused for its arguments; the text goes to the page as is.
struct Refusal {
  std::string text;

  bool operator==(const Refusal&) const = default;
};

template <class T>
using ArgResult = std::expected<T, Refusal>;

namespace refusals {
Refusal missing(std::string_view command, std::string_view key);
Refusal invalid(std::string_view command, std::string_view key, std::string_view reason);
Refusal not_json(std::string_view command);
}  // namespace refusals

// Rejects the call with the refusal's text.
void refuse(const shell::CommandCall& call, const Refusal& refusal);

// The member named `key`; nullptr when absent, also when the payload is not an
// object. Raw bytes are refused with a text of their own.
ArgResult<const nlohmann::json*> find_arg(const shell::CommandCall& call, std::string_view key);

ArgResult<std::string> read_string_arg(const shell::CommandCall& call, std::string_view key);
// Any JSON value, null included; the member must be there.
ArgResult<nlohmann::json> read_json_arg(const shell::CommandCall& call, std::string_view key);
ArgResult<nlohmann::json> read_object_arg(const shell::CommandCall& call, std::string_view key);
// Absent or null reads as none; otherwise an object.
ArgResult<std::optional<nlohmann::json>> read_optional_object_arg(const shell::CommandCall& call,
                                                                  std::string_view key);

// A required member read by `decode`, a callable taking the member's JSON and
// giving std::expected<T, std::string>; its reason goes into the refusal.
template <class T, class Decode>
ArgResult<T> read_decoded_arg(const shell::CommandCall& call, std::string_view key,
                              Decode&& decode) {
  auto member = find_arg(call, key);
  if (!member) return std::unexpected(member.error());
  if (*member == nullptr) return std::unexpected(refusals::missing(call.name, key));
  std::expected<T, std::string> decoded = decode(**member);
  if (!decoded) return std::unexpected(refusals::invalid(call.name, key, decoded.error()));
  return std::move(*decoded);
}

// An absent or null member reads as none; anything else goes to `decode`.
template <class T, class Decode>
ArgResult<std::optional<T>> read_optional_decoded_arg(const shell::CommandCall& call,
                                                      std::string_view key, Decode&& decode) {
  auto member = find_arg(call, key);
  if (!member) return std::unexpected(member.error());
  if (*member == nullptr || (*member)->is_null()) return std::optional<T>();
  std::expected<T, std::string> decoded = decode(**member);
  if (!decoded) return std::unexpected(refusals::invalid(call.name, key, decoded.error()));
  return std::optional<T>(std::move(*decoded));
}

// The JSON reader's word for a value's type ("a number", "null", ...).
std::string_view json_kind(const nlohmann::json& value);

// `entries` of store_set_many: an array of [key string, any value] pairs.
std::expected<std::vector<store::StoreEntry>, std::string> decode_entries_arg(
    const nlohmann::json& value);

}  // namespace quillon::commands
