#pragma once
// The offline store: one SQLite connection to offline.sqlite3 behind one lock,
// and the six operations the store commands run on it. Values are kept as
// compact JSON text in three fixed parts; every failure is "invalid_store" or
// "store_failed".

#include <array>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace quillon::store {

using base::CommandError;

// The only parts a page may address, tested in this order.
inline constexpr std::array<std::string_view, 3> store_parts = {"queue", "cache", "local"};

// One element of a batch write: a key and its value.
struct StoreEntry {
  std::string key;
  nlohmann::json value;

  bool operator==(const StoreEntry&) const = default;
};

class StoreLock;

// The one connection to the store file. Movable so it can be handed out of
// open_store; the connection, its lock and the broken flag stay together.
class OfflineStore {
 public:
  OfflineStore(OfflineStore&&) noexcept;
  OfflineStore& operator=(OfflineStore&&) noexcept;
  ~OfflineStore();

  // Set once an operation ended by an exception while holding the lock. Takes
  // the lock, so never call it while holding a StoreLock.
  bool broken() const;

  struct State;  // defined where the connection is opened

 private:
  explicit OfflineStore(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;

  friend std::expected<OfflineStore, CommandError> open_store(const std::filesystem::path& path);
  friend std::expected<StoreLock, CommandError> lock_store(OfflineStore& store);
};

// Exclusive use of the connection for one operation. Released when destroyed;
// destroyed by an exception passing through, it marks the store broken.
class StoreLock {
 public:
  StoreLock(StoreLock&&) noexcept = default;
  StoreLock& operator=(StoreLock&&) = delete;
  ~StoreLock();

  sqlite3* connection() const;

 private:
  friend std::expected<StoreLock, CommandError> lock_store(OfflineStore& store);
  StoreLock(OfflineStore::State& state, std::unique_lock<std::mutex> lock);

  OfflineStore::State* state_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_start_;
};

// Opens (creating when needed) the store file and its table.
std::expected<OfflineStore, CommandError> open_store(const std::filesystem::path& path);

// Waits for the lock; a broken store answers "store_failed" without touching
// the database.
std::expected<StoreLock, CommandError> lock_store(OfflineStore& store);

// The six operations. A value that is absent reads as std::nullopt.
std::expected<std::optional<nlohmann::json>, CommandError> store_get(OfflineStore& store,
                                                                     std::string_view part,
                                                                     std::string_view key);
// The same value as the JSON text the store keeps, checked but not rebuilt.
std::expected<std::optional<std::string>, CommandError> store_get_text(OfflineStore& store,
                                                                       std::string_view part,
                                                                       std::string_view key);
std::expected<void, CommandError> store_set(OfflineStore& store, std::string_view part,
                                            std::string_view key, const nlohmann::json& value);
std::expected<void, CommandError> store_set_many(OfflineStore& store, std::string_view part,
                                                 std::span<const StoreEntry> entries);
std::expected<void, CommandError> store_delete(OfflineStore& store, std::string_view part,
                                               std::string_view key);
std::expected<std::vector<nlohmann::json>, CommandError> store_all(OfflineStore& store,
                                                                   std::string_view part);
std::expected<std::vector<std::string>, CommandError> store_keys(OfflineStore& store,
                                                                 std::string_view part);

}  // namespace quillon::store
