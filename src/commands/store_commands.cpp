// The six store arms: each reads its arguments, then runs on the store.
#include <memory>
#include <type_traits>

#include "commands/args.hpp"
#include "commands/commands.hpp"
#include "shell/app_handle.hpp"
#include "store/store.hpp"

namespace quillon::commands {

namespace {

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

// Runs `body` on the store, which answers the call itself. A missing store,
// or a body that dies (the store marks itself broken then), answers
// "store_failed".
template <class Body>
void with_store(shell::CommandCall& call, Body body) {
  auto store = store_of(call);
  if (!store) return answer(call, std::unexpected(base::errors::store_failed()));
  try {
    body(*store);
  } catch (...) {
    answer(call, std::unexpected(base::errors::store_failed()));
  }
}

// Reads the arguments with `run`, which answers with the body's result; a
// refusal rejects with its text.
template <class Run>
void store_command(shell::CommandCall& call, Run run) {
  with_store(call, [&](store::OfflineStore& store) {
    ArgResult<std::expected<nlohmann::json, CommandError>> outcome = run(store);
    if (!outcome) return refuse(call, outcome.error());
    answer(call, std::move(*outcome));
  });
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

// The stored text goes to the page as it is kept: no value is built and written again.
void store_get_command(shell::CommandCall call) {
  with_store(call, [&](store::OfflineStore& store) {
    auto part = read_string_arg(call, "part");
    if (!part) return refuse(call, part.error());
    auto key = read_string_arg(call, "key");
    if (!key) return refuse(call, key.error());
    auto text = store::store_get_text(store, *part, *key);
    if (!text) return answer(call, std::unexpected(std::move(text.error())));
    call.responder.resolve_text(*text ? std::move(**text) : std::string("null"));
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

}  // namespace quillon::commands
