#include <exception>
#include <string>
#include <system_error>

#include "store/sqlite_handles.hpp"
#include "store/store.hpp"

namespace quillon::store {

namespace {

constexpr int open_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
constexpr int busy_timeout_ms = 5000;

// WAL survives in the file; synchronous FULL is per connection, so every
// committed write is on disk before its command answers.
constexpr std::string_view schema_sql =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = FULL;\n"
    "CREATE TABLE IF NOT EXISTS entries (\n"
    "    part  TEXT NOT NULL,\n"
    "    key   TEXT NOT NULL,\n"
    "    value TEXT NOT NULL,\n"
    "    PRIMARY KEY (part, key)\n"
    ") WITHOUT ROWID;";

// Each statement of the batch in turn; rows they return are ignored.
bool run_batch(sqlite3* db, std::string_view batch) {
  const char* rest = batch.data();
  const char* const end = batch.data() + batch.size();
  while (rest < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &raw, &tail);
    detail::Statement statement(raw);
    if (rc != SQLITE_OK) return false;
    if (!statement) break;  // only white space was left
    if (!detail::run_to_end(statement.get())) return false;
    rest = tail;
  }
  return true;
}

}  // namespace

struct OfflineStore::State {
  std::mutex mutex;
  bool broken = false;
  detail::Connection connection;
};

OfflineStore::OfflineStore(std::unique_ptr<State> state) : state_(std::move(state)) {}
OfflineStore::OfflineStore(OfflineStore&&) noexcept = default;
OfflineStore& OfflineStore::operator=(OfflineStore&&) noexcept = default;
OfflineStore::~OfflineStore() = default;

bool OfflineStore::broken() const {
  std::lock_guard lock(state_->mutex);
  return state_->broken;
}

std::expected<OfflineStore, CommandError> open_store(const std::filesystem::path& path) {
  const auto failed = [] { return std::unexpected(base::errors::store_failed()); };

  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return failed();
  }

  // Without SQLite's own mutex the store's lock is the only guard, which needs
  // a thread-safe build underneath.
  if (sqlite3_threadsafe() == 0) return failed();

  const std::string name = path.string();
  if (name.empty() || name.find('\0') != std::string::npos) return failed();

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, open_flags, nullptr);
  detail::Connection connection(raw);
  if (rc != SQLITE_OK) return failed();

  if (sqlite3_busy_timeout(connection.get(), busy_timeout_ms) != SQLITE_OK) return failed();
  if (!run_batch(connection.get(), schema_sql)) return failed();

  auto state = std::make_unique<OfflineStore::State>();
  state->connection = std::move(connection);
  return OfflineStore(std::move(state));
}

std::expected<StoreLock, CommandError> lock_store(OfflineStore& store) {
  std::unique_lock lock(store.state_->mutex);
  if (store.state_->broken) return std::unexpected(base::errors::store_failed());
  return StoreLock(*store.state_, std::move(lock));
}

StoreLock::StoreLock(OfflineStore::State& state, std::unique_lock<std::mutex> lock)
    : state_(&state), lock_(std::move(lock)), exceptions_at_start_(std::uncaught_exceptions()) {}

StoreLock::~StoreLock() {
  // An exception unwinding through the operation leaves the connection in an
  // unknown state: refuse every later use rather than guess.
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_start_) {
    state_->broken = true;
  }
}

sqlite3* StoreLock::connection() const { return state_->connection.get(); }

}  // namespace quillon::store
