/*
 * Turns a page's call on the offline store into typed arguments and hands them to a body that
 * works on the store. Each descriptor at the end ties a name to a reader and a body through
 * store_command, which adds the same thread and readiness check to them. For a call, run_command
 * asks store_ready first, then the reader, then the body, and stops at the first one that refuses.
 * The bodies take the store from the dependencies and keep no state of their own.
 */
#pragma once
// The six store commands, on the UI thread over the store. Without a store
// each answers "store_failed" before reading any argument.

#include <string>
#include <vector>

#include "commands/commands.hpp"

namespace quillon::commands {

std::optional<CommandError> store_ready(const Dependencies& deps);

// Enough for the commands that work on a whole part: store_all and store_keys.
struct PartArgs {
  std::string part;
};
// Names one entry; get and delete share it and its reader.
struct PartKeyArgs {
  std::string part;
  std::string key;
};
struct StoreSetArgs {
  std::string part;
  std::string key;
  // Kept as parsed JSON, with no particular shape asked for by the reader.
  nlohmann::json value;
};
// One part for the whole batch: the entries can't be spread over several parts in one call.
struct StoreSetManyArgs {
  std::string part;
  std::vector<store::StoreEntry> entries;
};

// The readers touch only the call, not the store, so a refused argument leaves the store as it
// was.
ArgResult<PartArgs> read_part_args(const shell::CommandCall& call);
ArgResult<PartKeyArgs> read_part_key_args(const shell::CommandCall& call);
ArgResult<StoreSetArgs> read_store_set_args(const shell::CommandCall& call);
ArgResult<StoreSetManyArgs> read_store_set_many_args(const shell::CommandCall& call);

// The stored text as it is kept, or null.
void store_get_body(const Dependencies& deps, PartKeyArgs args, const shell::Responder& responder);
void store_set_body(const Dependencies& deps, StoreSetArgs args, const shell::Responder& responder);
void store_set_many_body(const Dependencies& deps, StoreSetManyArgs args,
                         const shell::Responder& responder);
void store_delete_body(const Dependencies& deps, PartKeyArgs args,
                       const shell::Responder& responder);
void store_all_body(const Dependencies& deps, PartArgs args, const shell::Responder& responder);
void store_keys_body(const Dependencies& deps, PartArgs args, const shell::Responder& responder);

// A store command: on the UI thread, and only with a store.
template <class Args>
constexpr Command<Args> store_command(const context::OwnCommand& own, std::string_view args,
                                      ArgResult<Args> (*read)(const shell::CommandCall&),
                                      void (*body)(const Dependencies&, Args,
                                                   const shell::Responder&)) {
  // The descriptor keeps the address of `own`, so it must refer to an object with static storage;
  // a temporary would leave the pointer dangling.
  return {.own = &own,
          .thread = Thread::ui,
          .args = args,
          .read = read,
          .body = body,
          .ready = store_ready};
}

// The names in the text are matched to the reader by hand: "part key" has to list what
// read_part_key_args reads, since the compiler doesn't compare them.
inline constexpr auto store_get =
    store_command(context::own::store_get, "part key", read_part_key_args, store_get_body);
inline constexpr auto store_set =
    store_command(context::own::store_set, "part key value", read_store_set_args, store_set_body);
inline constexpr auto store_set_many = store_command(context::own::store_set_many, "part entries",
                                                     read_store_set_many_args, store_set_many_body);
inline constexpr auto store_delete =
    store_command(context::own::store_delete, "part key", read_part_key_args, store_delete_body);
inline constexpr auto store_all =
    store_command(context::own::store_all, "part", read_part_args, store_all_body);
inline constexpr auto store_keys =
    store_command(context::own::store_keys, "part", read_part_args, store_keys_body);

}  // namespace quillon::commands
