#pragma once
// The six store commands, on the UI thread over the store. Without a store
// each answers "store_failed" before reading any argument.

#include <string>
#include <vector>

#include "commands/commands.hpp"

namespace quillon::commands {

std::optional<CommandError> store_ready(const Dependencies& deps);

struct PartArgs {
  std::string part;
};
struct PartKeyArgs {
  std::string part;
  std::string key;
};
struct StoreSetArgs {
  std::string part;
  std::string key;
  nlohmann::json value;
};
struct StoreSetManyArgs {
  std::string part;
  std::vector<store::StoreEntry> entries;
};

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

inline constexpr Command<PartKeyArgs> store_get{
    .own = &context::own::store_get,
    .thread = Thread::ui,
    .args = "part key",
    .read = read_part_key_args,
    .body = store_get_body,
    .ready = store_ready,
};
inline constexpr Command<StoreSetArgs> store_set{
    .own = &context::own::store_set,
    .thread = Thread::ui,
    .args = "part key value",
    .read = read_store_set_args,
    .body = store_set_body,
    .ready = store_ready,
};
inline constexpr Command<StoreSetManyArgs> store_set_many{
    .own = &context::own::store_set_many,
    .thread = Thread::ui,
    .args = "part entries",
    .read = read_store_set_many_args,
    .body = store_set_many_body,
    .ready = store_ready,
};
inline constexpr Command<PartKeyArgs> store_delete{
    .own = &context::own::store_delete,
    .thread = Thread::ui,
    .args = "part key",
    .read = read_part_key_args,
    .body = store_delete_body,
    .ready = store_ready,
};
inline constexpr Command<PartArgs> store_all{
    .own = &context::own::store_all,
    .thread = Thread::ui,
    .args = "part",
    .read = read_part_args,
    .body = store_all_body,
    .ready = store_ready,
};
inline constexpr Command<PartArgs> store_keys{
    .own = &context::own::store_keys,
    .thread = Thread::ui,
    .args = "part",
    .read = read_part_args,
    .body = store_keys_body,
    .ready = store_ready,
};

}  // namespace quillon::commands
