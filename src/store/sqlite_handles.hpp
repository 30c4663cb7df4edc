#pragma once
// Owning handles for SQLite objects, so every path closes and finalises.

#include <sqlite3.h>

#include <memory>
#include <string_view>

namespace quillon::store::detail {

struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Prepares one statement; null on failure. `tail` receives the unused rest.
inline Statement prepare(sqlite3* db, std::string_view sql, const char** tail = nullptr) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, tail);
  Statement statement(raw);
  if (rc != SQLITE_OK) statement.reset();
  return statement;
}

inline bool bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

// Steps a statement that returns no rows we need, to completion.
inline bool run_to_end(sqlite3_stmt* statement) {
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

// Prepares and runs one statement that takes no parameters.
inline bool execute(sqlite3* db, std::string_view sql) {
  Statement statement = prepare(db, sql);
  return statement && run_to_end(statement.get());
}

}  // namespace quillon::store::detail
