/*
 * Owns one SQLite handle from construction to destruction, so a test can read or change the
 * database apart from the connection it is testing. An open, exec or prepare that fails becomes a
 * non-fatal test failure, and the test goes on.
 */
#pragma once
// A second connection to the store file, as another program would hold it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace quillon::testing {

class OutsideConnection {
 public:
  explicit OutsideConnection(const std::filesystem::path& path) {
    if (sqlite3_open(path.string().c_str(), &db_) != SQLITE_OK)
      ADD_FAILURE() << "cannot open " << path;
    // Statements wait up to ten seconds for a lock held by another connection.
    sqlite3_busy_timeout(db_, 10000);
  }
  ~OutsideConnection() { sqlite3_close_v2(db_); }
  OutsideConnection(const OutsideConnection&) = delete;
  OutsideConnection& operator=(const OutsideConnection&) = delete;

  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  }

  // The first column of the first row as text, or none.
  std::optional<std::string> text(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return std::nullopt;
    }
    std::optional<std::string> result;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      // The byte count is read after the text, so it measures the UTF-8 form and keeps embedded
      // zeros. SQL NULL gives a null pointer and ends as none, like a missing row.
      if (t) result = std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return result;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace quillon::testing
