// The six store bodies: each runs on the store and answers at once.
#include "commands/store_commands.hpp"

#include <type_traits>

namespace quillon::commands {

namespace {

// Starting from an empty array fixes the JSON type, so get_ref finds an array and no values at all
// still answer [] rather than null. The vector is then moved in whole, without copying its
// elements.
nlohmann::json to_json(std::vector<nlohmann::json> values) {
  nlohmann::json array = nlohmann::json::array();
  auto& items = array.get_ref<nlohmann::json::array_t&>();
  items = std::move(values);
  return array;
}

// Runs `body` on the store, which answers itself. A body that dies (the store
// marks itself broken then) answers "store_failed".
template <class Body>
void with_store(const Dependencies& deps, const shell::Responder& responder, Body body) {
  // run_command has already asked store_ready by now; this covers a body called directly with
  // dependencies that hold no store.
  if (!deps.store) return answer(responder, std::unexpected(base::errors::store_failed()));
  try {
    // Runs before with_store returns, which is why the bodies below can capture their arguments by
    // reference.
    body(*deps.store);
  } catch (...) {
    // Catching here gives the page a CommandError; an exception let through would reach
    // dispatch_command, which rejects with plain text instead.
    answer(responder, std::unexpected(base::errors::store_failed()));
  }
}

// A body's result as the JSON answer (g++ 12 has no std::expected::transform).
template <class T, class F>
std::expected<nlohmann::json, CommandError> as_answer(std::expected<T, CommandError> result,
                                                      F to_answer) {
  // An error passes through unchanged and `to_answer` is not called.
  if (!result) return std::unexpected(std::move(result.error()));
  // A void result has nothing to hand over, so `to_answer` takes no argument, as null_answer does
  // for a set. Otherwise it gets the value, as to_json gets the vector from store_all.
  if constexpr (std::is_void_v<T>) {
    return to_answer();
  } else {
    return to_answer(std::move(*result));
  }
}

nlohmann::json null_answer() { return nullptr; }

}  // namespace

// None lets run_command go on to the arguments; an error is answered at once in their place.
std::optional<CommandError> store_ready(const Dependencies& deps) {
  if (!deps.store) return base::errors::store_failed();
  return std::nullopt;
}

ArgResult<PartArgs> read_part_args(const shell::CommandCall& call) {
  auto part = read_string_arg(call, "part");
  if (!part) return std::unexpected(part.error());
  return PartArgs{std::move(*part)};
}

// The part is read before the key, so a call with both missing is refused for the part.
ArgResult<PartKeyArgs> read_part_key_args(const shell::CommandCall& call) {
  auto part = read_string_arg(call, "part");
  if (!part) return std::unexpected(part.error());
  auto key = read_string_arg(call, "key");
  if (!key) return std::unexpected(key.error());
  return PartKeyArgs{std::move(*part), std::move(*key)};
}

// Builds on the part and key reader, which keeps the order of refusals the same: part, key, then
// value.
ArgResult<StoreSetArgs> read_store_set_args(const shell::CommandCall& call) {
  auto part_key = read_part_key_args(call);
  if (!part_key) return std::unexpected(part_key.error());
  auto value = read_json_arg(call, "value");
  if (!value) return std::unexpected(value.error());
  return StoreSetArgs{std::move(part_key->part), std::move(part_key->key), std::move(*value)};
}

ArgResult<StoreSetManyArgs> read_store_set_many_args(const shell::CommandCall& call) {
  auto part = read_string_arg(call, "part");
  if (!part) return std::unexpected(part.error());
  // The entries are decoded before the body runs, so a refusal here means nothing of the batch has
  // been written.
  auto entries =
      read_decoded_arg<std::vector<store::StoreEntry>>(call, "entries", decode_entries_arg);
  if (!entries) return std::unexpected(entries.error());
  return StoreSetManyArgs{std::move(*part), std::move(*entries)};
}

// The stored text goes to the page as it is kept: no value is built and written again.
void store_get_body(const Dependencies& deps, PartKeyArgs args, const shell::Responder& responder) {
  with_store(deps, responder, [&](store::OfflineStore& store) {
    // Three outcomes: an error, no text, or the text. The result wraps an optional, hence the
    // double dereference below; no text resolves as the JSON text null, not as a rejection.
    auto text = store::store_get_text(store, args.part, args.key);
    if (!text) return answer(responder, std::unexpected(std::move(text.error())));
    responder.resolve_text(*text ? std::move(**text) : std::string("null"));
  });
}

void store_set_body(const Dependencies& deps, StoreSetArgs args,
                    const shell::Responder& responder) {
  with_store(deps, responder, [&](store::OfflineStore& store) {
    answer(responder,
           as_answer(store::store_set(store, args.part, args.key, args.value), null_answer));
  });
}

void store_set_many_body(const Dependencies& deps, StoreSetManyArgs args,
                         const shell::Responder& responder) {
  // The batch goes to the store in one call and gets one answer; the page is not told about single
  // entries.
  with_store(deps, responder, [&](store::OfflineStore& store) {
    answer(responder,
           as_answer(store::store_set_many(store, args.part, args.entries), null_answer));
  });
}

void store_delete_body(const Dependencies& deps, PartKeyArgs args,
                       const shell::Responder& responder) {
  with_store(deps, responder, [&](store::OfflineStore& store) {
    // Success answers null and doesn't carry the value that was removed.
    answer(responder, as_answer(store::store_delete(store, args.part, args.key), null_answer));
  });
}

void store_all_body(const Dependencies& deps, PartArgs args, const shell::Responder& responder) {
  with_store(deps, responder, [&](store::OfflineStore& store) {
    answer(responder, as_answer(store::store_all(store, args.part), to_json));
  });
}

void store_keys_body(const Dependencies& deps, PartArgs args, const shell::Responder& responder) {
  with_store(deps, responder, [&](store::OfflineStore& store) {
    // The keys are strings, not JSON values, so to_json doesn't fit; the JSON constructor builds
    // the array, and no keys give [].
    answer(responder,
           as_answer(store::store_keys(store, args.part), [](std::vector<std::string> keys) {
             return nlohmann::json(std::move(keys));
           }));
  });
}

}  // namespace quillon::commands
