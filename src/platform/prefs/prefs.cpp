/*
 * Keeps values in a SQLite table behind a map of changes not yet committed. A setter puts its
 * change in `held`, and Persist then tries to write everything held in one transaction; the map is
 * emptied only after the commit succeeds. Reads ask the map first, then the pending erase, then
 * the table, so a value reads back as set even when the disk refused it. Lookup, Persist and the
 * helpers they call rely on the public method having locked the mutex. Open falls back from the
 * file to a fresh file and then to memory, so callers get a working object in each case.
 */
#include "platform/prefs.h"

#include <fmt/format.h>

#include <cassert>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/log.h"
#include "platform/prefs/internal/sqlite_handle.h"
#include "platform/prefs/internal/store_file.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using prefs_internal::BindText;
using prefs_internal::Connection;
using prefs_internal::kKindInt;
using prefs_internal::kKindText;
using prefs_internal::Prepare;
using prefs_internal::Statement;
using prefs_internal::StepOnce;

}  // namespace

struct Prefs::Impl {
  std::shared_ptr<Logger> log;
  std::string where;  // the file, or ":memory:", for log lines
  bool persistent = false;

  // Declared before the statements so it is closed after they are finalised.
  Connection db;
  // These stay null when there is no database or preparation failed, so ReadStored tests `select`
  // and WriteHeld tests `begin` before using them.
  Statement select;
  Statement upsert;
  Statement erase;
  Statement eraseAll;
  Statement begin;
  Statement commit;
  Statement rollback;

  // Guards everything below and the statements: a store may be read from a worker thread.
  std::mutex mutex;
  // Changes that did not reach the disk, newest per key (empty = deleted), plus a pending erase of
  // everything that happened before them. Reads consult them first so the session stays consistent.
  std::map<std::string, std::optional<Value>, std::less<>> held;
  bool heldEraseAll = false;
  // The two failing flags are set by the first failure of a run and cleared by the next success,
  // so each run is logged once. `warnedMalformed` is not cleared again.
  bool writeFailing = false;
  bool readFailing = false;
  bool warnedMalformed = false;

  bool PrepareStatements();
  std::optional<Value> Lookup(std::string_view key);
  std::optional<Value> ReadStored(std::string_view key);
  std::optional<Value> Decode(sqlite3_stmt* row);
  void Persist(std::string_view action, std::optional<std::string_view> key);
  int WriteHeld();
};

// After the first failure the remaining statements stay null and SQLite is not called again, so
// the connection's error message still describes that failure when Open logs it. `begin` is
// prepared after the three writing statements, so a non-null `begin` means those exist too.
bool Prefs::Impl::PrepareStatements() {
  int rc = SQLITE_OK;
  auto prepare = [&](std::string_view sql) {
    if (rc != SQLITE_OK) return Statement{};
    return Prepare(db.get(), sql, &rc);
  };
  select = prepare("SELECT kind, int_value, text_value FROM prefs WHERE key = ?1");
  // An update overwrites both value columns, so a key that changes from text to integer does not
  // keep its old text.
  upsert = prepare(
      "INSERT INTO prefs(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value, "
      "text_value = excluded.text_value");
  erase = prepare("DELETE FROM prefs WHERE key = ?1");
  eraseAll = prepare("DELETE FROM prefs");
  // IMMEDIATE takes the write lock at the start, so a lock held by another process shows up here
  // and not halfway through the changes.
  begin = prepare("BEGIN IMMEDIATE");
  commit = prepare("COMMIT");
  rollback = prepare("ROLLBACK");
  return rc == SQLITE_OK;
}

// An empty entry in `held` is a deletion and must hide the row still in the table. If DeleteAll
// and then SetInt("a", 5) both fail to write, "a" reads 5 and "b" reads as absent, although its
// row is still on disk.
std::optional<Prefs::Value> Prefs::Impl::Lookup(std::string_view key) {
  if (auto it = held.find(key); it != held.end()) return it->second;
  if (heldEraseAll) return std::nullopt;
  return ReadStored(key);
}

std::optional<Prefs::Value> Prefs::Impl::ReadStored(std::string_view key) {
  if (!select) return std::nullopt;
  sqlite3_stmt* statement = select.get();
  BindText(statement, 1, key);
  const int rc = sqlite3_step(statement);
  std::optional<Value> value;
  // The row's columns are valid only until the reset below, so they are decoded into an owned
  // value first.
  if (rc == SQLITE_ROW) value = Decode(statement);
  sqlite3_reset(statement);
  // The key was bound without a copy, so its pointer must not stay in the statement after this
  // call.
  sqlite3_clear_bindings(statement);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
    readFailing = false;
  } else if (!readFailing) {
    // Once per run of failures: a game reads some keys every frame.
    readFailing = true;
    log->error("profile store {}: reading failed ({}); answering with fallbacks", where,
               sqlite3_errmsg(db.get()));
  }
  return value;
}

// The file is outside input: a row that does not hold what its kind says reads as absent.
std::optional<Prefs::Value> Prefs::Impl::Decode(sqlite3_stmt* row) {
  const int64_t kind = sqlite3_column_int64(row, 0);
  if (kind == kKindInt && sqlite3_column_type(row, 1) == SQLITE_INTEGER) {
    const int64_t number = sqlite3_column_int64(row, 1);
    // SQLite integers have 64 bits: 2147483648 is one above the range and reads as absent instead
    // of wrapping to a negative number.
    if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()) {
      return Value(std::in_place_type<int32_t>, static_cast<int32_t>(number));
    }
  } else if (kind == kKindText && sqlite3_column_type(row, 2) == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
    // The length is asked for after the text, so it counts the UTF-8 bytes just returned, and text
    // with embedded zero bytes keeps its full length.
    const int length = sqlite3_column_bytes(row, 2);
    return Value(std::in_place_type<std::string>,
                 text == nullptr ? "" : std::string(text, static_cast<size_t>(length)));
  }
  if (!warnedMalformed) {
    warnedMalformed = true;
    log->warn("profile store {}: a stored value does not match its recorded type; reading it as absent",
              where);
  }
  return std::nullopt;
}

// Writes every held change in one transaction. Returns SQLITE_OK, or the failure with nothing written.
int Prefs::Impl::WriteHeld() {
  // Reporting an error leaves `held` untouched, which lets the map act as the store when there is
  // no database.
  if (!begin) return SQLITE_ERROR;
  int rc = StepOnce(begin.get());
  // The erase goes first because whatever is in `held` was set after it; the other order would
  // delete those new values.
  if (rc == SQLITE_DONE && heldEraseAll) rc = StepOnce(eraseAll.get());
  for (auto it = held.begin(); rc == SQLITE_DONE && it != held.end(); ++it) {
    const auto& [key, value] = *it;
    if (!value) {
      BindText(erase.get(), 1, key);
      rc = StepOnce(erase.get());
      continue;
    }
    sqlite3_stmt* statement = upsert.get();
    BindText(statement, 1, key);
    if (const auto* number = std::get_if<int32_t>(&*value)) {
      sqlite3_bind_int(statement, 2, kKindInt);
      sqlite3_bind_int(statement, 3, *number);
      sqlite3_bind_null(statement, 4);
    } else {
      sqlite3_bind_int(statement, 2, kKindText);
      sqlite3_bind_null(statement, 3);
      BindText(statement, 4, std::get<std::string>(*value));
    }
    rc = StepOnce(statement);
  }
  if (rc == SQLITE_DONE) rc = StepOnce(commit.get());
  if (rc == SQLITE_DONE) {
    // Cleared only after the commit, so a failure at any earlier step keeps each change for the
    // next attempt.
    held.clear();
    heldEraseAll = false;
    return SQLITE_OK;
  }
  // Some failures roll the transaction back by themselves; the rest leave it open.
  if (sqlite3_get_autocommit(db.get()) == 0) StepOnce(rollback.get());
  return rc;
}

// Called after the change is in `held`, so one call also retries whatever earlier calls left
// there. `action` and `key` serve only the log line.
void Prefs::Impl::Persist(std::string_view action, std::optional<std::string_view> key) {
  // Counted before WriteHeld empties the map. If two different keys failed and setting a third
  // succeeds, the log reports 3, the new one included.
  const size_t changes = held.size() + (heldEraseAll ? 1 : 0);
  const int rc = WriteHeld();
  if (rc == SQLITE_OK) {
    if (writeFailing) {
      writeFailing = false;
      log->info("profile store {}: saving works again; {} held changes written", where, changes);
    }
    return;
  }
  // Values are never logged: the profile may hold credentials.
  if (!writeFailing) {
    writeFailing = true;
    log->error(
        "profile store {}: could not save {} ({}); keeping it for this session and retrying with the next "
        "change",
        where, key ? fmt::format("{} {:?}", action, *key) : std::string(action),
        db ? sqlite3_errmsg(db.get()) : "no database");
  }
}

Prefs::Prefs(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  assert(impl_ != nullptr);
}

// One last attempt to write what is still held. The lock is released when the body ends, before
// `impl_` and the mutex inside it are destroyed.
Prefs::~Prefs() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->held.empty() && !impl_->heldEraseAll) return;
  const size_t changes = impl_->held.size() + (impl_->heldEraseAll ? 1 : 0);
  if (impl_->WriteHeld() != SQLITE_OK) {
    impl_->log->error("profile store {}: {} changes could not be saved and are lost", impl_->where, changes);
  }
}

std::unique_ptr<Prefs> Prefs::Open(const fs::path& file, std::shared_ptr<Logger> log) {
  if (!log) log = Logger::Create("prefs");
  std::error_code ec;
  // Absolute, so that no path is ever read as ":memory:" or as an SQLite URI.
  fs::path target = fs::absolute(file, ec);
  if (ec) target = file;
  std::string folderError;
  // create_directories also returns false when the folder already exists, so only `ec` tells a
  // failure. It is not fatal here: the text just joins the reason if opening fails too.
  if (target.has_parent_path() && !fs::create_directories(target.parent_path(), ec) && ec) {
    folderError = "; creating its folder failed: " + ec.message();
  }

  prefs_internal::OpenAttempt attempt = prefs_internal::OpenStoreConnection(target, *log);
  attempt.reason += folderError;
  // Only a damaged file is moved and retried, and only once. A locked or inaccessible one stays
  // where it is, and the session goes on in memory.
  if (attempt.problem == prefs_internal::OpenProblem::kDamaged) {
    std::string moveError;
    if (auto moved = prefs_internal::MoveAside(target, &moveError)) {
      log->warn("profile store {} was unusable ({}); moved it aside to {} and started a fresh store",
                target.string(), attempt.reason, moved->string());
      // Replaces the first attempt, reason included; if the fresh file fails as well, `db` is
      // empty and the code below falls back to memory.
      attempt = prefs_internal::OpenStoreConnection(target, *log);
    } else {
      attempt.reason += "; " + moveError;
    }
  }
  if (attempt.db) {
    auto impl = std::make_unique<Impl>();
    impl->log = log;
    impl->where = target.string();
    impl->persistent = true;
    impl->db = std::move(attempt.db);
    if (impl->PrepareStatements()) return std::unique_ptr<Prefs>(new Prefs(std::move(impl)));
    attempt.reason = std::string("preparing its statements failed: ") + sqlite3_errmsg(impl->db.get());
  }
  log->error("profile store {} cannot be used ({}); settings are kept in memory for this session only",
             target.string(), attempt.reason);
  return OpenInMemory(std::move(log));
}

std::unique_ptr<Prefs> Prefs::OpenInMemory(std::shared_ptr<Logger> log) {
  if (!log) log = Logger::Create("prefs");
  auto impl = std::make_unique<Impl>();
  impl->log = log;
  impl->where = ":memory:";
  // The empty path selects SQLite's private in-memory database; `persistent` keeps its default of
  // false.
  prefs_internal::OpenAttempt attempt = prefs_internal::OpenStoreConnection({}, *log);
  impl->db = std::move(attempt.db);
  // Only an allocation failure gets here. The held changes then serve as the whole store.
  if (!impl->db || !impl->PrepareStatements()) {
    log->error("in-memory profile store failed ({}); values live only until the store is closed",
               attempt.reason);
  }
  return std::unique_ptr<Prefs>(new Prefs(std::move(impl)));
}

int32_t Prefs::GetInt(std::string_view key, int32_t fallback) const {
  const std::optional<Value> value = Get(key);
  // No conversion takes place: a key holding the text "12" gives the fallback, not 12.
  const auto* number = value ? std::get_if<int32_t>(&*value) : nullptr;
  return number != nullptr ? *number : fallback;
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) const {
  std::optional<Value> value = Get(key);
  auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text != nullptr ? std::move(*text) : std::string(fallback);
}

// The value is copied out under the lock, so the caller can use it while other threads write.
std::optional<Prefs::Value> Prefs::Get(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->Lookup(key);
}

bool Prefs::HasKey(std::string_view key) const {
  return Get(key).has_value();
}

void Prefs::SetInt(std::string_view key, int32_t value) {
  std::lock_guard lock(impl_->mutex);
  // Replaces any earlier held change of the same key, a pending deletion included, so only the
  // newest is written.
  impl_->held.insert_or_assign(std::string(key), Value(std::in_place_type<int32_t>, value));
  impl_->Persist("key", key);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(impl_->mutex);
  impl_->held.insert_or_assign(std::string(key), Value(std::in_place_type<std::string>, value));
  impl_->Persist("key", key);
}

void Prefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  // The empty entry has to be stored: merely removing the key from `held` would let Lookup find
  // the old row if the write fails.
  impl_->held.insert_or_assign(std::string(key), std::nullopt);
  impl_->Persist("the deletion of key", key);
}

void Prefs::DeleteAll() {
  std::lock_guard lock(impl_->mutex);
  // Earlier held changes are overtaken by the erase and must not be written after it.
  impl_->held.clear();
  impl_->heldEraseAll = true;
  impl_->Persist("the deletion of every key", std::nullopt);
}

bool Prefs::IsPersistent() const {
  // Needs no lock, as the flag is set before the store is handed out and not changed afterwards.
  return impl_->persistent;
}

std::optional<std::filesystem::path> Prefs::File() const {
  if (!impl_->persistent) return std::nullopt;
  return std::filesystem::path(impl_->where);
}

bool Prefs::HasUnsavedChanges() const {
  std::lock_guard lock(impl_->mutex);
  // Setters write before they release the lock, so anything found here is left from a failed
  // write.
  return !impl_->held.empty() || impl_->heldEraseAll;
}

}  // namespace engine
