#pragma once

// Owning handles for SQLite objects, so no early return can leak a connection or a statement.

#include <sqlite3.h>

#include <memory>
#include <string_view>

namespace engine::prefs_internal {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Null on failure; the connection's error message then says why.
inline Statement Prepare(sqlite3* db, std::string_view sql, int* rc) {
  sqlite3_stmt* raw = nullptr;
  *rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                           nullptr);
  return Statement(raw);
}

// Binds text without copying: the caller's bytes must outlive the step, which they do because every
// statement here is bound, stepped and reset within one call. An empty view may carry a null data
// pointer, which SQLite would store as NULL rather than as the empty text.
inline int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  const char* bytes = text.empty() ? "" : text.data();
  return sqlite3_bind_text64(statement, index, bytes, text.size(), nullptr, SQLITE_UTF8);
}

// Runs a statement that returns no rows and leaves it ready for reuse, with no bound pointers left in it.
inline int StepOnce(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return rc;
}

}  // namespace engine::prefs_internal
