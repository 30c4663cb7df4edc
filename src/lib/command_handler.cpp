#include "lib/command_handler.hpp"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "build_settings.hpp"
#include "lib/command_args.hpp"
#include "lib/update_commands.hpp"
#include "shell/app_handle.hpp"
#include "shell/async_runtime.hpp"
#include "store/store.hpp"

namespace quillon::lib {

namespace {

// Every name the handler answers; a command is one row here.
// clang-format off
constexpr CommandRow kCommands[] = {
    {"store_get", store_get_command},
    {"store_set", store_set_command},
    {"store_set_many", store_set_many_command},
    {"store_delete", store_delete_command},
    {"store_all", store_all_command},
    {"store_keys", store_keys_command},
    {"hosted_url", hosted_url_command},
    {"check_update", check_update_command},
    {"install_update", install_update_command},
};
// clang-format on

// The program's names run from 9 bytes (store_get) to 21 (save_printer_settings);
// anything outside cannot match.
constexpr std::size_t kShortestName = 9;
constexpr std::size_t kLongestName = 21;

constexpr bool names_in_range() {
  return std::ranges::all_of(kCommands, [](const CommandRow& row) {
    return row.name.size() >= kShortestName && row.name.size() <= kLongestName;
  });
}
static_assert(names_in_range(), "a command name outside the fast path's length range");

CommandArm find_arm(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const auto& row : kCommands) {
    if (row.name == name) return row.arm;
  }
  return nullptr;
}

// A failure that is not a CommandError still answers the call, as a plain text
// the page's bridge treats like any shell refusal.
void reject_unexpected(const shell::Responder& responder, std::string_view name) {
  if (!responder.answered()) {
    responder.reject(nlohmann::json("command \"" + std::string(name) + "\" failed unexpectedly"));
  }
}

// The store is shared state registered at set-up, fetched before any page argument.
std::shared_ptr<store::OfflineStore> store_of(const shell::CommandCall& call) {
  if (!call.app) return nullptr;
  return call.app->state<store::OfflineStore>();
}

nlohmann::json to_json(std::vector<nlohmann::json> values) {
  nlohmann::json array = nlohmann::json::array();
  auto& items = array.get_ref<nlohmann::json::array_t&>();
  items = std::move(values);
  return array;
}

// Reads the arguments with `run`, which answers with the body's result; a
// refusal rejects with its text. A missing store, or a body that dies (the
// store marks itself broken then), answers "store_failed".
template <class Run>
void store_command(shell::CommandCall& call, Run run) {
  auto store = store_of(call);
  if (!store) return answer(call, std::unexpected(errors::store_failed()));
  try {
    ArgResult<std::expected<nlohmann::json, CommandError>> outcome = run(*store);
    if (!outcome) return refuse(call, outcome.error());
    answer(call, std::move(*outcome));
  } catch (...) {
    answer(call, std::unexpected(errors::store_failed()));
  }
}

using Outcome = ArgResult<std::expected<nlohmann::json, CommandError>>;

// A body's result as the JSON answer (g++ 12 has no std::expected::transform).
template <class T, class F>
std::expected<nlohmann::json, CommandError> as_answer(std::expected<T, CommandError> result,
                                                      F to_answer) {
  if (!result) return std::unexpected(std::move(result.error()));
  if constexpr (std::is_void_v<T>) {
    return to_answer();
  } else {
    return to_answer(std::move(*result));
  }
}

nlohmann::json null_answer() { return nullptr; }

}  // namespace

bool dispatch_command(shell::CommandCall call) {
  CommandArm arm = find_arm(call.name);
  if (arm == nullptr) return false;
  // The responder is shared, so the call can still be answered after the arm took it.
  const shell::Responder responder = call.responder;
  const std::string name = call.name;
  try {
    arm(std::move(call));
  } catch (...) {
    reject_unexpected(responder, name);
  }
  return true;
}

void answer(const shell::CommandCall& call, std::expected<nlohmann::json, CommandError> result) {
  if (result) {
    call.responder.resolve(std::move(*result));
  } else {
    call.responder.reject(serialize_command_error(result.error()));
  }
}

void run_async(shell::CommandCall call, std::function<void(shell::CommandCall&)> body) {
  shell::AsyncRuntime::global().spawn([call = std::move(call), body = std::move(body)]() mutable {
    try {
      body(call);
    } catch (...) {
      reject_unexpected(call.responder, call.name);
    }
  });
}

void store_get_command(shell::CommandCall call) {
  store_command(call, [&](store::OfflineStore& store) -> Outcome {
    auto part = read_string_arg(call, "part");
    if (!part) return std::unexpected(part.error());
    auto key = read_string_arg(call, "key");
    if (!key) return std::unexpected(key.error());
    return as_answer(store::store_get(store, *part, *key), [](std::optional<nlohmann::json> v) {
      return v ? std::move(*v) : nlohmann::json(nullptr);
    });
  });
}

void store_set_command(shell::CommandCall call) {
  store_command(call, [&](store::OfflineStore& store) -> Outcome {
    auto part = read_string_arg(call, "part");
    if (!part) return std::unexpected(part.error());
    auto key = read_string_arg(call, "key");
    if (!key) return std::unexpected(key.error());
    auto value = read_json_arg(call, "value");
    if (!value) return std::unexpected(value.error());
    return as_answer(store::store_set(store, *part, *key, *value), null_answer);
  });
}

void store_set_many_command(shell::CommandCall call) {
  store_command(call, [&](store::OfflineStore& store) -> Outcome {
    auto part = read_string_arg(call, "part");
    if (!part) return std::unexpected(part.error());
    auto entries =
        read_decoded_arg<std::vector<store::StoreEntry>>(call, "entries", decode_entries_arg);
    if (!entries) return std::unexpected(entries.error());
    return as_answer(store::store_set_many(store, *part, *entries), null_answer);
  });
}

void store_delete_command(shell::CommandCall call) {
  store_command(call, [&](store::OfflineStore& store) -> Outcome {
    auto part = read_string_arg(call, "part");
    if (!part) return std::unexpected(part.error());
    auto key = read_string_arg(call, "key");
    if (!key) return std::unexpected(key.error());
    return as_answer(store::store_delete(store, *part, *key), null_answer);
  });
}

void store_all_command(shell::CommandCall call) {
  store_command(call, [&](store::OfflineStore& store) -> Outcome {
    auto part = read_string_arg(call, "part");
    if (!part) return std::unexpected(part.error());
    return as_answer(store::store_all(store, *part), to_json);
  });
}

void store_keys_command(shell::CommandCall call) {
  store_command(call, [&](store::OfflineStore& store) -> Outcome {
    auto part = read_string_arg(call, "part");
    if (!part) return std::unexpected(part.error());
    return as_answer(store::store_keys(store, *part),
                     [](std::vector<std::string> keys) { return nlohmann::json(std::move(keys)); });
  });
}

void hosted_url_command(shell::CommandCall call) {
  // The build-time text as given: not parsed, no slash added.
  call.responder.resolve(nlohmann::json(std::string(build::app_url)));
}

}  // namespace quillon::lib
