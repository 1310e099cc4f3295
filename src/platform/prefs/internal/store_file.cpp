#include "platform/prefs/internal/store_file.h"

#include <array>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace engine::prefs_internal {

namespace {

namespace fs = std::filesystem;

// Long enough to ride out another process's checkpoint, short enough not to stall a frame for long.
constexpr int kBusyTimeoutMs = 1000;

constexpr std::string_view kCreateLayout =
    "CREATE TABLE prefs("
    "key TEXT PRIMARY KEY NOT NULL, "
    "kind INTEGER NOT NULL, "
    "int_value INTEGER, "
    "text_value TEXT)";

OpenAttempt Failed(OpenProblem problem, std::string reason) {
  return OpenAttempt{Connection{}, problem, std::move(reason)};
}

std::string Describe(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db != nullptr) {
    const std::string detail = sqlite3_errmsg(db);
    if (detail != text) text += ": " + detail;
  }
  return text;
}

// Whether a fresh file in the same place would cure the failure. Locks, a full disk or missing
// permissions would hit the fresh file just the same, so those leave the file alone.
OpenProblem Classify(int rc, const fs::path& file) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_READONLY:
    case SQLITE_SCHEMA:
      return OpenProblem::kDamaged;
    case SQLITE_CANTOPEN: {
      std::error_code ec;
      return fs::is_regular_file(file, ec) ? OpenProblem::kDamaged : OpenProblem::kUnavailable;
    }
    default:
      return OpenProblem::kUnavailable;
  }
}

OpenAttempt FailedWith(sqlite3* db, int rc, const fs::path& file, std::string_view doing) {
  return Failed(Classify(rc, file), std::string(doing) + ": " + Describe(db, rc));
}

// Runs `sql` and collects the first column of every row as text.
int QueryColumn(sqlite3* db, std::string_view sql, std::vector<std::string>* rows) {
  int rc = SQLITE_OK;
  Statement statement = Prepare(db, sql, &rc);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    rows->emplace_back(text == nullptr ? "" : text);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Exec(sqlite3* db, std::string_view sql) {
  int rc = SQLITE_OK;
  Statement statement = Prepare(db, sql, &rc);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void SetPersistentWal(sqlite3* db, bool persistent) {
  int flag = persistent ? 1 : 0;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
}

enum class Layout { kEmpty, kOurs, kForeign };

struct LayoutCheck {
  int rc = SQLITE_OK;
  Layout layout = Layout::kForeign;
  std::string reason;
};

LayoutCheck CheckLayout(sqlite3* db) {
  LayoutCheck check;
  std::vector<std::string> objects;
  check.rc = QueryColumn(db, "SELECT type || ' ' || name FROM sqlite_schema ORDER BY name", &objects);
  if (check.rc != SQLITE_OK) return check;
  if (objects.empty()) {
    check.layout = Layout::kEmpty;
    return check;
  }
  // Exactly our table and its key index (listed in name order): anything more, such as a trigger or
  // a view, is not a file this store wrote.
  if (objects != std::vector<std::string>{"table prefs", "index sqlite_autoindex_prefs_1"}) {
    check.reason = "it holds tables that are not a profile store";
    return check;
  }
  std::vector<std::string> version;
  check.rc = QueryColumn(db, "PRAGMA user_version", &version);
  if (check.rc != SQLITE_OK) return check;
  if (version.size() != 1 || version[0] != std::to_string(kSchemaVersion)) {
    check.reason = "its layout version is " + (version.empty() ? std::string("unknown") : version[0]) +
                   ", this build reads version " + std::to_string(kSchemaVersion);
    return check;
  }
  std::vector<std::string> columns;
  check.rc = QueryColumn(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", &columns);
  if (check.rc != SQLITE_OK) return check;
  if (columns != std::vector<std::string>{"key", "kind", "int_value", "text_value"}) {
    check.reason = "its prefs table has unexpected columns";
    return check;
  }
  check.layout = Layout::kOurs;
  return check;
}

// SQLite's integrity report runs over many lines; the log gets one line with the start of it.
std::string OneLine(const std::vector<std::string>& report) {
  constexpr size_t kLongest = 160;
  std::string line;
  for (const std::string& row : report) {
    for (const char c : row) {
      if (c == '\n' || c == '\r') {
        if (!line.empty() && !line.ends_with("; ")) line += "; ";
      } else {
        line += c;
      }
    }
    if (!line.empty() && !line.ends_with("; ")) line += "; ";
  }
  if (line.ends_with("; ")) line.resize(line.size() - 2);
  if (line.empty()) return "no answer";
  if (line.size() > kLongest) line = line.substr(0, kLongest) + "...";
  return line;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 32> text{};
  const size_t length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text.data(), length);
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += std::string(suffix);
  return result;
}

}  // namespace

OpenAttempt OpenStoreConnection(const fs::path& file, Logger& log) {
  const bool inMemory = file.empty();
  const std::string target = inMemory ? std::string(":memory:") : file.string();

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) return FailedWith(db.get(), rc, file, "opening it failed");
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // Closing the last connection deletes the WAL, which may hold a damaged store's newest values.
  // Keep it until the file has passed its checks, so a file that fails them is moved aside whole.
  SetPersistentWal(db.get(), true);

  // SQLite quietly opens a file it may not write read-only; every later set would then fail.
  if (sqlite3_db_readonly(db.get(), "main") == 1)
    return Failed(OpenProblem::kDamaged, "it cannot be written");

  // quick_check is also the first read of the file, so it is where "not a database" shows up.
  std::vector<std::string> problems;
  rc = QueryColumn(db.get(), "PRAGMA quick_check", &problems);
  if (rc != SQLITE_OK) return FailedWith(db.get(), rc, file, "reading it failed");
  if (problems.size() != 1 || problems[0] != "ok") {
    return Failed(OpenProblem::kDamaged, "its integrity check failed: " + OneLine(problems));
  }

  // Vet the layout before changing anything in the file, so a foreign database is left as it was.
  LayoutCheck check = CheckLayout(db.get());
  if (check.rc != SQLITE_OK) return FailedWith(db.get(), check.rc, file, "reading its layout failed");
  if (check.layout == Layout::kForeign) return Failed(OpenProblem::kDamaged, check.reason);

  if (!inMemory) {
    std::vector<std::string> mode;
    rc = QueryColumn(db.get(), "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return FailedWith(db.get(), rc, file, "switching it to WAL failed");
    if (mode.size() != 1 || mode[0] != "wal") {
      // Still durable (FULL sync with a rollback journal), just slower; e.g. a file system without
      // shared memory support.
      log.warn("profile store {}: WAL journal unavailable, using journal mode {:?}", file.string(),
               mode.empty() ? std::string() : mode[0]);
    }
  }
  // FULL makes every commit wait for the WAL to reach the disk: the whole point of the store.
  rc = Exec(db.get(), "PRAGMA synchronous=FULL");
  if (rc != SQLITE_OK) return FailedWith(db.get(), rc, file, "setting synchronous=FULL failed");

  if (check.layout == Layout::kEmpty) {
    // Another process may create the store between the first look and the write lock, so look again
    // under the lock before creating anything.
    rc = Exec(db.get(), "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
      check = CheckLayout(db.get());
      rc = check.rc;
    }
    if (rc == SQLITE_OK && check.layout == Layout::kEmpty) {
      rc = Exec(db.get(), kCreateLayout);
      if (rc == SQLITE_OK) rc = Exec(db.get(), "PRAGMA user_version=" + std::to_string(kSchemaVersion));
    }
    if (rc == SQLITE_OK) rc = Exec(db.get(), "COMMIT");
    if (rc != SQLITE_OK) {
      OpenAttempt failed = FailedWith(db.get(), rc, file, "creating the store failed");
      if (sqlite3_get_autocommit(db.get()) == 0) Exec(db.get(), "ROLLBACK");
      return failed;
    }
    if (check.layout == Layout::kForeign) return Failed(OpenProblem::kDamaged, check.reason);
  }
  SetPersistentWal(db.get(), false);
  return OpenAttempt{std::move(db), OpenProblem::kNone, {}};
}

std::optional<fs::path> MoveAside(const fs::path& file, std::string* error) {
  const std::string stamp = UtcStamp();
  fs::path target = WithSuffix(file, ".corrupt-" + stamp);
  std::error_code ec;
  for (int n = 2; fs::symlink_status(target, ec).type() != fs::file_type::not_found; ++n) {
    if (n > 100) {
      *error = "too many moved-aside files named " + target.string();
      return std::nullopt;
    }
    target = WithSuffix(file, ".corrupt-" + stamp + "-" + std::to_string(n));
  }
  fs::rename(file, target, ec);
  if (ec) {
    *error = "renaming it to " + target.string() + " failed: " + ec.message();
    return std::nullopt;
  }
  for (std::string_view sidecar : {"-wal", "-shm"}) {
    const fs::path from = WithSuffix(file, sidecar);
    if (fs::symlink_status(from, ec).type() == fs::file_type::not_found) continue;
    fs::rename(from, WithSuffix(target, sidecar), ec);
    if (ec) fs::remove(from, ec);
    if (ec) {
      *error = "moving " + from.string() + " aside failed: " + ec.message();
      return std::nullopt;
    }
  }
  return target;
}

}  // namespace engine::prefs_internal
