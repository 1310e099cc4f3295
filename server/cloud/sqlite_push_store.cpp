/*
 * Keeps push registrations and the messages they wait for in an SQLite database reached over one
 * connection, which a mutex hands to one call at a time. Message ids double as read positions: a
 * registration starts at the newest id, polling moves it forward and returns what lies beyond it,
 * and pruning deletes from the old end. Calls that write run inside a transaction that is undone
 * unless it reaches its commit. Opening brings the schema up to date before a store is handed out.
 */
#include "cloud/sqlite_push_store.h"

#include <mutex>

#include "cloud/internal/sqlite_db.h"

namespace cloud {

using internal::Db;
using internal::Statement;

namespace {

// Migration i takes the schema from version i to i + 1. Never edit a released step; add the next.
// AUTOINCREMENT keeps message ids from ever being reused after a prune: a copy's acknowledgement is an
// id, and a reused one would hide new messages from it.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE push_registrations(
  token_hash BLOB PRIMARY KEY,
  acknowledged INTEGER NOT NULL,
  created INTEGER NOT NULL,
  last_used INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX push_registrations_by_use ON push_registrations(last_used);
CREATE TABLE push_messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender TEXT NOT NULL,
  text TEXT NOT NULL,
  sent INTEGER NOT NULL
);
CREATE INDEX push_messages_by_time ON push_messages(sent);
)sql",
};
// Open indexes kMigrations by version, so a step added without raising kSchemaVersion (or the
// reverse) must not build.
static_assert(std::size(kMigrations) == SqlitePushStore::kSchemaVersion);

// A registration's last use is written again only when it is this old, so a copy that waits and
// receives nothing costs no write per request.
constexpr std::int64_t kUseResolutionSeconds = 3600;

// BEGIN IMMEDIATE takes the write lock up front, so what a method reads cannot be changed by
// another process before it writes. Leaving the scope without Commit rolls back, which covers
// exceptions and early returns alike.
class Transaction {
 public:
  explicit Transaction(Db& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!committed_) {
      try {
        db_.Exec("ROLLBACK");
      } catch (...) {
        // Nothing was written; the connection stays usable.
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    db_.Exec("COMMIT");
    // Set after COMMIT has succeeded; if it throws, the destructor still rolls back.
    committed_ = true;
  }

 private:
  Db& db_;
  bool committed_ = false;
};

// Reads the AUTOINCREMENT counter instead of MAX(id), so the answer survives pruning: after
// messages 1 to 5 are sent and deleted it is still 5. Before the first message there is no row,
// hence 0.
std::int64_t Latest(Db& db) {
  Statement s = db.Prepare("SELECT seq FROM sqlite_sequence WHERE name='push_messages'");
  const std::int64_t latest = s.Step() ? s.Int(0) : 0;
  s.Reset();
  return latest;
}

}  // namespace

struct SqlitePushStore::Impl {
  std::mutex mutex;  // one connection: push traffic is a trickle beside the listings
  std::unique_ptr<Db> db;
};

SqlitePushStore::SqlitePushStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqlitePushStore::~SqlitePushStore() = default;

std::unique_ptr<SqlitePushStore> SqlitePushStore::Open(const std::filesystem::path& file,
                                                       std::string& error) {
  auto impl = std::make_unique<Impl>();
  try {
    impl->db = std::make_unique<Db>(file, true);
    Db& db = *impl->db;
    // SQLite answers with the mode in force instead of failing, so the answer has to be compared.
    // The mode cannot change inside a transaction, so this comes before the migration.
    Statement mode = db.Prepare("PRAGMA journal_mode=WAL");
    if (!mode.Step() || mode.Text(0) != "wal") throw std::runtime_error("the push store cannot use WAL");
    mode.Reset();
    db.Exec("PRAGMA synchronous=FULL");
    // The version is read under the write lock, so of two processes opening a new file one
    // migrates and the other then finds the work done.
    Transaction migration(db);
    Statement read = db.Prepare("PRAGMA user_version");
    read.Step();
    int version = static_cast<int>(read.Int(0));
    read.Reset();
    if (version > kSchemaVersion) {
      throw std::runtime_error("the push store has schema version " + std::to_string(version) +
                               ", newer than this program's " + std::to_string(kSchemaVersion));
    }
    for (; version < kSchemaVersion; ++version) {
      db.Exec(kMigrations[version]);
      db.Exec(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
    }
    migration.Commit();
  } catch (const std::exception& e) {
    error = file.string() + ": " + e.what();
    return nullptr;
  }
  return std::unique_ptr<SqlitePushStore>(new SqlitePushStore(std::move(impl)));
}

// Starts at the newest id, so a new registration receives nothing sent before it.
void SqlitePushStore::Register(std::string_view tokenHash, std::int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Db& db = *impl_->db;
  Transaction transaction(db);
  db.Prepare(
        "INSERT INTO push_registrations(token_hash, acknowledged, created, last_used) VALUES(?1, ?2, ?3, ?3)")
      .BindBlob(1, tokenHash)
      .Bind(2, Latest(db))
      .Bind(3, now)
      .Run();
  transaction.Commit();
}

std::optional<PushBacklog> SqlitePushStore::Poll(std::string_view tokenHash, std::int64_t acknowledged,
                                                 std::int64_t now, std::int64_t idleSince, std::size_t max) {
  std::lock_guard lock(impl_->mutex);
  Db& db = *impl_->db;
  Transaction transaction(db);
  Statement found = db.Prepare("SELECT acknowledged, last_used FROM push_registrations WHERE token_hash=?1");
  found.BindBlob(1, tokenHash);
  // Unknown and idle registrations both answer nullopt; the transaction rolls back with nothing
  // written.
  if (!found.Step()) return std::nullopt;
  const std::int64_t stored = found.Int(0);
  const std::int64_t lastUsed = found.Int(1);
  found.Reset();
  if (lastUsed < idleSince) return std::nullopt;

  PushBacklog backlog;
  backlog.horizon = Latest(db);
  // The cursor never moves back nor past the newest message: with 5 stored and a horizon of 7,
  // acknowledging 9 gives 7 and acknowledging 3 gives 5.
  const std::int64_t cursor = std::max(stored, std::min(acknowledged, backlog.horizon));
  if (cursor != stored || now - lastUsed >= kUseResolutionSeconds) {
    db.Prepare("UPDATE push_registrations SET acknowledged=?2, last_used=?3 WHERE token_hash=?1")
        .BindBlob(1, tokenHash)
        .Bind(2, cursor)
        .Bind(3, now)
        .Run();
  }
  // At most `max` messages come back; the rest follow once these are acknowledged. Until then the
  // same ones are returned again.
  Statement messages =
      db.Prepare("SELECT id, sender, text, sent FROM push_messages WHERE id > ?1 ORDER BY id LIMIT ?2");
  messages.Bind(1, cursor).Bind(2, static_cast<std::int64_t>(max));
  while (messages.Step()) {
    backlog.messages.push_back(
        PushMessage{messages.Int(0), messages.Text(1), messages.Text(2), messages.Int(3)});
  }
  transaction.Commit();
  return backlog;
}

std::int64_t SqlitePushStore::Send(std::string_view from, std::string_view text, std::int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Db& db = *impl_->db;
  Transaction transaction(db);
  db.Prepare("INSERT INTO push_messages(sender, text, sent) VALUES(?1, ?2, ?3)")
      .Bind(1, from)
      .Bind(2, text)
      .Bind(3, now)
      .Run();
  const std::int64_t id = db.LastInsertRowId();
  transaction.Commit();
  return id;
}

std::int64_t SqlitePushStore::LatestMessageId() {
  std::lock_guard lock(impl_->mutex);
  return Latest(*impl_->db);
}

// Registrations go by the same bound Poll uses, messages by age and then by id: with a latest id
// of 120 and maxMessages 100, ids up to 20 are deleted.
void SqlitePushStore::Prune(std::int64_t idleSince, std::int64_t keepSince, std::int64_t maxMessages) {
  std::lock_guard lock(impl_->mutex);
  Db& db = *impl_->db;
  Transaction transaction(db);
  db.Prepare("DELETE FROM push_registrations WHERE last_used < ?1").Bind(1, idleSince).Run();
  db.Prepare("DELETE FROM push_messages WHERE sent < ?1").Bind(1, keepSince).Run();
  db.Prepare("DELETE FROM push_messages WHERE id <= ?1 - ?2").Bind(1, Latest(db)).Bind(2, maxMessages).Run();
  transaction.Commit();
}

}  // namespace cloud
