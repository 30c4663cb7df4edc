/*
 * Reads and writes JSON values in the entries table, each addressed by a part and a key. Every
 * operation starts with begin(), which checks the part and takes the store's lock, and holds that
 * lock while it uses the connection. Writes go through write_batch(), so a single entry and a list
 * share the same transaction handling. SQLite failures and unreadable values come back as one
 * general store error, while a missing key is an ordinary result.
 */
#include <algorithm>
#include <ranges>

#include "base/json_depth.hpp"
#include "store/sqlite_handles.hpp"
#include "store/store.hpp"

namespace quillon::store {

namespace {

constexpr std::string_view select_value_sql =
    "SELECT value FROM entries WHERE part = ?1 AND key = ?2";
// Writing an existing key replaces its value, so when a batch names a key twice the later entry
// wins.
constexpr std::string_view upsert_sql =
    "INSERT INTO entries (part, key, value) VALUES (?1, ?2, ?3)\n"
    "                 ON CONFLICT (part, key) DO UPDATE SET value = excluded.value";
constexpr std::string_view delete_sql = "DELETE FROM entries WHERE part = ?1 AND key = ?2";
// Keys are compared byte by byte, so "a10" comes before "a2".
constexpr std::string_view select_all_sql =
    "SELECT value FROM entries WHERE part = ?1 ORDER BY key";
constexpr std::string_view select_keys_sql = "SELECT key FROM entries WHERE part = ?1 ORDER BY key";

std::unexpected<CommandError> failed() { return std::unexpected(base::errors::store_failed()); }

bool is_store_part(std::string_view part) {
  return std::ranges::find(store_parts, part) != store_parts.end();
}

// The part test, then the lock: a wrong part never waits on or touches the store.
std::expected<StoreLock, CommandError> begin(OfflineStore& store, std::string_view part) {
  if (!is_store_part(part)) return std::unexpected(base::errors::invalid_store(part));
  return lock_store(store);
}

// The view points into memory SQLite owns and is good only until the statement is stepped again or
// finalized, so callers copy or parse it first. Anything but text, NULL included, gives nullopt.
std::optional<std::string_view> column_text(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return std::nullopt;
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::optional<nlohmann::json> parse_value(std::string_view text) {
  return base::parse_json_within_depth(text);
}

// Compact JSON; object members come out in byte order since the json object
// type keeps them sorted. A string that is not UTF-8 cannot be written, nor
// a value nested deeper than any page reads back.
std::optional<std::string> compact_text(const nlohmann::json& value) {
  if (!base::json_within_depth(value)) return std::nullopt;
  // Catching the error here makes bad text fail this one write. If it unwound through the caller's
  // StoreLock, the whole store would be marked broken.
  try {
    return value.dump();
  } catch (const nlohmann::json::type_error&) {
    return std::nullopt;
  }
}

bool upsert(sqlite3* db, std::string_view part, std::string_view key, const nlohmann::json& value) {
  // Declared before the statement and so destroyed after it, which keeps the bound bytes alive
  // through the step.
  auto text = compact_text(value);
  if (!text) return false;
  detail::Statement statement = detail::prepare(db, upsert_sql);
  return statement && detail::bind_text(statement.get(), 1, part) &&
         detail::bind_text(statement.get(), 2, key) &&
         detail::bind_text(statement.get(), 3, *text) &&
         sqlite3_step(statement.get()) == SQLITE_DONE;
}

// Autocommit is off only inside a transaction. SQLite ends the transaction itself after some
// errors, and a ROLLBACK would then fail.
void rollback_if_open(sqlite3* db) {
  if (sqlite3_get_autocommit(db) == 0) detail::execute(db, "ROLLBACK");
}

// One transaction for the whole list: all of it is written or none.
template <class Entries, class KeyOf, class ValueOf>
std::expected<void, CommandError> write_batch(OfflineStore& store, std::string_view part,
                                              const Entries& entries, KeyOf key_of,
                                              ValueOf value_of) {
  auto lock = begin(store, part);
  if (!lock) return std::unexpected(lock.error());
  sqlite3* db = lock->connection();

  // Takes no database lock until the first statement needs one; an empty list therefore commits
  // without writing anything and succeeds.
  if (!detail::execute(db, "BEGIN DEFERRED")) return failed();
  for (const auto& entry : entries) {
    // If the second of three entries fails, the first is undone and the third is never tried.
    if (!upsert(db, part, key_of(entry), value_of(entry))) {
      rollback_if_open(db);
      return failed();
    }
  }
  bool committed = detail::execute(db, "COMMIT");
  // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
  // then fail. After a successful one this does nothing.
  rollback_if_open(db);
  if (!committed) return failed();
  return {};
}

// Only refers to the caller's key and value, which is enough because write_batch() finishes before
// store_set() returns.
struct OneEntry {
  std::string_view key;
  const nlohmann::json& value;
};

}  // namespace

// Has three outcomes: an error, an empty optional when the key is absent, or the stored text,
// tested for depth but handed on as text.
std::expected<std::optional<std::string>, CommandError> store_get_text(OfflineStore& store,
                                                                       std::string_view part,
                                                                       std::string_view key) {
  auto lock = begin(store, part);
  if (!lock) return std::unexpected(lock.error());

  // Declared after the lock, so it is destroyed while the lock is still held; the connection has
  // no mutex of its own.
  detail::Statement statement = detail::prepare(lock->connection(), select_value_sql);
  if (!statement || !detail::bind_text(statement.get(), 1, part) ||
      !detail::bind_text(statement.get(), 2, key)) {
    return failed();
  }
  // Part and key form the primary key, so one step finds the only possible row.
  int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return failed();
  auto text = column_text(statement.get(), 0);
  if (!text || !base::json_text_within_depth(*text)) return failed();
  return std::optional<std::string>(*text);
}

// The lock is released when store_get_text() returns, so parsing does not hold up other callers. A
// stored JSON null comes back as a null value, unlike an absent key, which gives an empty
// optional.
std::expected<std::optional<nlohmann::json>, CommandError> store_get(OfflineStore& store,
                                                                     std::string_view part,
                                                                     std::string_view key) {
  auto text = store_get_text(store, part, key);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<nlohmann::json>();
  auto value = parse_value(**text);
  if (!value) return failed();
  return value;
}

std::expected<void, CommandError> store_set(OfflineStore& store, std::string_view part,
                                            std::string_view key, const nlohmann::json& value) {
  const OneEntry one[] = {{key, value}};
  return write_batch(
      store, part, one, [](const OneEntry& e) { return e.key; },
      [](const OneEntry& e) -> const nlohmann::json& { return e.value; });
}

std::expected<void, CommandError> store_set_many(OfflineStore& store, std::string_view part,
                                                 std::span<const StoreEntry> entries) {
  return write_batch(
      store, part, entries, [](const StoreEntry& e) { return std::string_view(e.key); },
      [](const StoreEntry& e) -> const nlohmann::json& { return e.value; });
}

// Deleting a key that does not exist also ends in SQLITE_DONE and counts as success.
std::expected<void, CommandError> store_delete(OfflineStore& store, std::string_view part,
                                               std::string_view key) {
  auto lock = begin(store, part);
  if (!lock) return std::unexpected(lock.error());

  detail::Statement statement = detail::prepare(lock->connection(), delete_sql);
  if (!statement || !detail::bind_text(statement.get(), 1, part) ||
      !detail::bind_text(statement.get(), 2, key) || sqlite3_step(statement.get()) != SQLITE_DONE) {
    return failed();
  }
  return {};
}

// Returns the part's values in key order, or an empty list when it has none. One value that cannot
// be read fails the whole call.
std::expected<std::vector<nlohmann::json>, CommandError> store_all(OfflineStore& store,
                                                                   std::string_view part) {
  auto lock = begin(store, part);
  if (!lock) return std::unexpected(lock.error());

  detail::Statement statement = detail::prepare(lock->connection(), select_all_sql);
  if (!statement || !detail::bind_text(statement.get(), 1, part)) return failed();
  std::vector<nlohmann::json> values;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    auto text = column_text(statement.get(), 0);
    if (!text) return failed();
    auto value = parse_value(*text);
    if (!value) return failed();
    values.push_back(std::move(*value));
  }
  // The loop also stops on an error, and a list cut short must not pass for a complete one.
  if (rc != SQLITE_DONE) return failed();
  return values;
}

std::expected<std::vector<std::string>, CommandError> store_keys(OfflineStore& store,
                                                                 std::string_view part) {
  auto lock = begin(store, part);
  if (!lock) return std::unexpected(lock.error());

  detail::Statement statement = detail::prepare(lock->connection(), select_keys_sql);
  if (!statement || !detail::bind_text(statement.get(), 1, part)) return failed();
  std::vector<std::string> keys;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    auto text = column_text(statement.get(), 0);
    if (!text) return failed();
    // Copied now, because the next step invalidates the view.
    keys.emplace_back(*text);
  }
  if (rc != SQLITE_DONE) return failed();
  return keys;
}

}  // namespace quillon::store
