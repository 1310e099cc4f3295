/*
 * Keeps identities, accounts, logins, scores and the social data in one SQLite file, and ranks
 * players on in-memory boards built from it. Changes travel as jobs to a single writer thread,
 * which commits them in batches while their callers wait; reads use pooled connections and see
 * committed data. Score saves take numbers from a counter stored in the database and stamp their
 * rows with them, so a listing can fetch just the rows its boards lack. Opening configures,
 * migrates and loads before the threads start; destruction drains the queue and joins them.
 */
#include "cloud/sqlite_storage.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "cloud/account_name.h"
#include "cloud/gain_allowance.h"
#include "cloud/internal/boards.h"
#include "cloud/internal/sqlite_db.h"
#include "cloud/periods.h"

namespace cloud {

using internal::Db;
using internal::ReadTransaction;
using internal::Statement;

namespace {

// Migration i takes the schema from version i to i + 1. Never edit a released step; add the next.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT INTO meta(name, value) VALUES('seq', 0);
CREATE TABLE identities(
  id TEXT PRIMARY KEY,
  user_id TEXT,
  created INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE accounts(
  user_id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  salt BLOB NOT NULL,
  hash BLOB NOT NULL,
  iterations INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE records(
  uid INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL UNIQUE,
  score INTEGER NOT NULL,
  score_seq INTEGER NOT NULL,
  data TEXT NOT NULL,
  version INTEGER NOT NULL
);
CREATE INDEX records_by_version ON records(version);
CREATE TABLE period_scores(
  period TEXT NOT NULL,
  uid INTEGER NOT NULL REFERENCES records(uid),
  total INTEGER NOT NULL,
  total_seq INTEGER NOT NULL,
  version INTEGER NOT NULL,
  PRIMARY KEY(period, uid)
) WITHOUT ROWID;
CREATE INDEX period_scores_by_version ON period_scores(version);
)sql",
    // Names that differ only by case are one account (name_key is filled by FillNameKeys), a player's
    // XP allowance, failed logins per account, and access tokens ended by a logout.
    R"sql(
ALTER TABLE accounts ADD COLUMN name_key TEXT NOT NULL DEFAULT '';
CREATE INDEX accounts_by_name_key ON accounts(name_key);
ALTER TABLE records ADD COLUMN allowance_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE records ADD COLUMN minute_allowance INTEGER NOT NULL DEFAULT 0;
ALTER TABLE records ADD COLUMN day_allowance INTEGER NOT NULL DEFAULT 0;
ALTER TABLE records ADD COLUMN rise_allowance INTEGER NOT NULL DEFAULT 0;
CREATE TABLE login_failures(
  user_id TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  next_attempt INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE revoked_tokens(
  digest BLOB PRIMARY KEY,
  expires INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX revoked_tokens_by_expiry ON revoked_tokens(expires);
)sql",
    // Long-lived logins that devices keep: the id and a hash of the secret only.
    R"sql(
CREATE TABLE device_logins(
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  secret_hash BLOB NOT NULL,
  created INTEGER NOT NULL
) WITHOUT ROWID;
)sql",
    // The stand-in network's friends (a row each way), app requests with a copy per recipient, and
    // share posts.
    R"sql(
CREATE TABLE friends(
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  friend_id TEXT NOT NULL REFERENCES accounts(user_id),
  since INTEGER NOT NULL,
  PRIMARY KEY(user_id, friend_id)
) WITHOUT ROWID;
CREATE TABLE app_requests(
  id TEXT PRIMARY KEY,
  sender_id TEXT NOT NULL REFERENCES accounts(user_id),
  message TEXT NOT NULL,
  data TEXT NOT NULL,
  title TEXT NOT NULL,
  created INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE app_request_recipients(
  request_id TEXT NOT NULL REFERENCES app_requests(id),
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  PRIMARY KEY(request_id, user_id)
) WITHOUT ROWID;
CREATE INDEX app_request_recipients_by_user ON app_request_recipients(user_id);
CREATE TABLE share_posts(
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  link TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  picture TEXT NOT NULL,
  created INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX share_posts_by_user ON share_posts(user_id, created);
)sql",
};
// Migrate indexes kMigrations by version up to kSchemaVersion, so a mismatch would read past the
// array or leave a step out.
static_assert(std::size(kMigrations) == SqliteStorage::kSchemaVersion);

void Configure(Db& db) {
  Statement mode = db.Prepare("PRAGMA journal_mode=WAL");
  if (!mode.Step() || mode.Text(0) != "wal")
    throw std::runtime_error("the database cannot use WAL journaling");
  mode.Reset();
  // In WAL mode FULL syncs the log at every commit, so a job reported as done survives a power
  // loss.
  db.Exec("PRAGMA synchronous=FULL");
  db.Exec("PRAGMA foreign_keys=ON");
}

// Accounts made before names had a key get theirs. Two old accounts whose names differ only by case
// share a key and both stay: each keeps its exact name, which is looked up first.
void FillNameKeys(Db& db) {
  // The keys are gathered first and written afterwards, because the update changes the very column
  // the query selects by.
  std::vector<std::pair<std::string, std::string>> keys;
  Statement rows = db.Prepare("SELECT user_id, name FROM accounts WHERE name_key=''");
  while (rows.Step()) keys.emplace_back(rows.Text(0), AccountNameKey(rows.Text(1)));
  for (const auto& [user, key] : keys) {
    db.Prepare("UPDATE accounts SET name_key=?1 WHERE user_id=?2").Bind(1, key).Bind(2, user).Run();
  }
}

// Runs the missing steps in one transaction, so a failure leaves the old schema and version. With
// `expectSchema` a database at version 0, which is what SQLite reports for a new file, is refused
// instead of being filled with empty tables.
void Migrate(Db& db, bool expectSchema) {
  // The write lock is taken before the version is read, so two processes starting together cannot
  // both run the same step.
  db.Exec("BEGIN IMMEDIATE");
  try {
    Statement read = db.Prepare("PRAGMA user_version");
    read.Step();
    int version = static_cast<int>(read.Int(0));
    read.Reset();
    if (version > SqliteStorage::kSchemaVersion) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this program's " +
                               std::to_string(SqliteStorage::kSchemaVersion));
    }
    if (version == 0 && expectSchema) {
      throw std::runtime_error(
          "the database has none of this service's tables although the data folder holds its signing "
          "key, so it was emptied or replaced; restore it from a backup (or, to start with no players, "
          "move the folder's signing.key away too)");
    }
    for (; version < SqliteStorage::kSchemaVersion; ++version) {
      db.Exec(kMigrations[version]);
      // Step 2 adds name_key with an empty default. Filling it in the same transaction means no
      // committed database at version 2 holds old accounts without a key.
      if (version + 1 == 2) FillNameKeys(db);
      db.Exec(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
    }
    db.Exec("COMMIT");
  } catch (...) {
    db.Exec("ROLLBACK");
    throw;
  }
}

// The first migration inserts this row with 0, so its absence means a damaged or foreign database
// and is an error, not a zero.
std::int64_t ReadSeq(Db& db) {
  Statement s = db.Prepare("SELECT value FROM meta WHERE name='seq'");
  if (!s.Step()) throw std::runtime_error("the database has no save counter");
  const std::int64_t seq = s.Int(0);
  s.Reset();
  return seq;
}

// The boards hold 32-bit ids while SQLite row ids have 64 bits. Throwing beats cutting the value
// down, which would turn 4294967297 into 1 and credit one player's score to another.
std::uint32_t ToUid(std::int64_t rowid) {
  if (rowid <= 0 || rowid > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("record id out of range");
  return static_cast<std::uint32_t>(rowid);
}

}  // namespace

// What a job gets to work with. `seq` refers to the batch's running counter; a job that fails
// after raising it leaves a gap, which does no harm because the numbers are compared for order and
// not counted.
struct WriteContext {
  Db& db;
  std::int64_t& seq;  // the store's save counter, written back when the batch commits
};

// State shared by callers and the two background threads. queueMutex guards `queue` and
// `stopping`, poolMutex guards `idleReaders`, and once the threads run writerDb belongs to the
// writer thread alone.
struct SqliteStorage::Impl {
  // Lives on the stack of the caller inside Write, which stays there until `done` is fulfilled;
  // the queue therefore holds plain pointers and frees nothing.
  struct Job {
    std::function<void(WriteContext&)> apply;
    std::promise<void> done;
  };

  std::filesystem::path file;
  SqliteOptions options;

  std::unique_ptr<Db> writerDb;
  std::mutex queueMutex;
  std::condition_variable queueReady;
  std::deque<Job*> queue;
  bool stopping = false;
  std::thread writer;
  std::thread checkpointer;
  // Replaced in Open by the file's real page size; turns logFrames into bytes.
  std::int64_t pageSize = 4096;
  std::atomic<std::int64_t> logFrames{0};  // frames in the log after the writer's last commit
  std::condition_variable checkpointDue;   // its own, so a write's notify always reaches the writer

  std::mutex poolMutex;
  // Grows to the largest number of readers that were ever active at once; connections are kept for
  // reuse until the store is destroyed.
  std::vector<std::unique_ptr<Db>> idleReaders;

  std::unique_ptr<internal::Boards> boards;
  // The store's save counter that the boards have caught up with (written under their catching-up turn).
  std::atomic<std::int64_t> appliedVersion{0};

  // ---- connections ----

  class Reader {
   public:
    // Borrows the connection returned last, or opens a new one when none is idle. The opening
    // happens outside the lock, so it does not hold up other readers.
    explicit Reader(Impl& impl) : impl_(impl) {
      {
        std::lock_guard lock(impl_.poolMutex);
        if (!impl_.idleReaders.empty()) {
          db_ = std::move(impl_.idleReaders.back());
          impl_.idleReaders.pop_back();
        }
      }
      if (!db_) db_ = std::make_unique<Db>(impl_.file, false);
    }
    // Returns the connection to the pool. Declare a Reader before the Statements made from it:
    // they are then destroyed first, and no statement is still using the connection when another
    // thread picks it up.
    ~Reader() {
      std::lock_guard lock(impl_.poolMutex);
      impl_.idleReaders.push_back(std::move(db_));
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Db& operator*() { return *db_; }
    Db* operator->() { return db_.get(); }

   private:
    Impl& impl_;
    std::unique_ptr<Db> db_;
  };

  // ---- the writer ----

  void Write(std::function<void(WriteContext&)> apply) {
    // The job and whatever `apply` captures by reference stay alive because this call blocks until
    // the writer has finished with them; that is why callers can capture locals and string views.
    // Never call Write from inside a job: the writer thread would wait for itself.
    Job job{std::move(apply), {}};
    std::future<void> done = job.done.get_future();
    {
      std::lock_guard lock(queueMutex);
      queue.push_back(&job);
    }
    queueReady.notify_one();
    // Returns once the batch holding the job has been committed, so the change is durable and
    // visible to new reads.
    done.get();  // rethrows the job's failure
  }

  // Checkpoints copy the log back into the database; run passively beside the writer, they never hold a
  // commit (and its waiting requests) behind the database file's own fsync.
  void CheckpointLoop() {
    // A connection of its own, since writerDb must not be used from a second thread.
    Db db(file, false);
    for (;;) {
      {
        std::unique_lock lock(queueMutex);
        // The predicate makes this true when the store is stopping and false when the half second
        // has passed, which is the signal to checkpoint.
        if (checkpointDue.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping; })) return;
      }
      try {
        // PASSIVE copies what it can without waiting for readers or the writer; frames a reader
        // still needs are left for a later round.
        db.Exec("PRAGMA wal_checkpoint(PASSIVE)");
      } catch (const std::exception&) {
        // Busy or failed: the next round tries again; the log only grows meanwhile.
      }
    }
  }

  // Takes whatever has queued up, to the limit of max_batch, and commits it together. Jobs
  // arriving during a commit form the next batch, so under load many of them share one sync to
  // disk. max_batch must be at least 1, or nothing would ever leave the queue.
  void WriterLoop() {
    for (;;) {
      std::vector<Job*> batch;
      {
        std::unique_lock lock(queueMutex);
        queueReady.wait(lock, [&] { return stopping || !queue.empty(); });
        // An empty queue here means `stopping` is set. While jobs remain the loop goes on, so
        // those queued before shutdown are still carried out and their callers released.
        if (queue.empty()) return;
        while (!queue.empty() && batch.size() < options.max_batch) {
          batch.push_back(queue.front());
          queue.pop_front();
        }
      }
      // Runs without the queue lock, so callers can go on queueing.
      Commit(batch);
      // With pages of 4096 bytes and a bound of 64 MiB, the log is restarted once it holds more
      // than 16384 frames.
      if (logFrames.load(std::memory_order_relaxed) * pageSize > options.max_log_bytes) RestartLog();
    }
  }

  // The log has outgrown its bound: the background checkpoints were starved (by readers always
  // holding a snapshot, or by writes faster than they copy). Waiting for the readers here holds the
  // next commit back, which is the back-pressure that keeps the log bounded under any load; a
  // truncating checkpoint leaves the log empty, so the next commit writes it from its start.
  void RestartLog() {
    try {
      Statement checkpoint = writerDb->Prepare("PRAGMA wal_checkpoint(TRUNCATE)");
      // The first column is the busy flag: 0 means the checkpoint ran to completion and the log
      // was truncated. Otherwise logFrames keeps its value, so WriterLoop tries again after a
      // later batch.
      if (checkpoint.Step() && checkpoint.Int(0) == 0) logFrames = 0;
      checkpoint.Reset();
    } catch (const std::exception&) {
      // Busy past the timeout (another instance's long read): the next commit tries again.
    }
  }

  // Called by SQLite after a commit on writerDb, thus on the writer thread. `frames` is the size
  // of the whole log, not of this commit, so it is stored and not added up. Any result but
  // SQLITE_OK would be reported as an error of a commit that has already taken place.
  static int OnLogCommit(void* self, sqlite3*, const char*, int frames) {
    static_cast<Impl*>(self)->logFrames.store(frames, std::memory_order_relaxed);
    return SQLITE_OK;
  }

  // One transaction for the whole batch; each job in a savepoint of its own, so a refused job (a name
  // already taken) fails alone while the batch commits.
  void Commit(const std::vector<Job*>& batch) {
    Db& db = *writerDb;
    // One slot per job, null meaning success. The promises are settled after the COMMIT, because
    // until then even a job that ran well can still be lost with its batch.
    std::vector<std::exception_ptr> errors(batch.size());
    try {
      db.Exec("BEGIN IMMEDIATE");
      try {
        // Read afresh inside each transaction and not kept in memory, since another process using
        // the same file may have advanced it.
        std::int64_t seq = ReadSeq(db);
        WriteContext context{db, seq};
        for (std::size_t i = 0; i < batch.size(); ++i) {
          db.Prepare("SAVEPOINT job").Run();
          try {
            batch[i]->apply(context);
            db.Prepare("RELEASE job").Run();
          } catch (...) {
            errors[i] = std::current_exception();
            // ROLLBACK TO undoes the job's writes but leaves its savepoint open; the RELEASE after
            // it closes it, or later jobs would nest inside it. If either statement throws, the
            // outer handler abandons the whole batch.
            db.Prepare("ROLLBACK TO job").Run();
            db.Prepare("RELEASE job").Run();
          }
        }
        // Written in the same transaction as the rows stamped with it, so a reader never sees a
        // row numbered above the counter.
        db.Prepare("UPDATE meta SET value=?1 WHERE name='seq'").Bind(1, seq).Run();
        db.Exec("COMMIT");
      } catch (...) {
        try {
          db.Exec("ROLLBACK");
        } catch (...) {
          // The transaction is gone either way; the next batch begins afresh.
        }
        throw;
      }
    } catch (...) {
      // Nothing of the batch is durable, so no job of it may be acknowledged.
      for (auto& error : errors) error = std::current_exception();
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (errors[i]) {
        batch[i]->done.set_exception(errors[i]);
      } else {
        batch[i]->done.set_value();
      }
    }
  }

  // Checks the gain, then updates or inserts the player's record and adds the gain to the month
  // and the week. Runs as one job, so a failure part way undoes the record along with the periods.
  // Without `bounds` the gain is not checked.
  static SaveOutcome ApplySave(WriteContext& c, const ScoreSave& save, const GainBounds* bounds) {
    Statement find = c.db.Prepare(
        "SELECT uid, score, allowance_at, minute_allowance, rise_allowance, day_allowance FROM records "
        "WHERE user_id=?1");
    find.Bind(1, save.user_id);
    std::int64_t uid = 0;
    std::optional<StoredGains> stored;
    if (find.Step()) {
      uid = find.Int(0);
      // Read by position: columns 3, 4 and 5 are the minute, rise and day allowances, and column 2
      // is the time they were stored. Reordering the SELECT means changing these indexes too.
      stored = StoredGains{find.Int(1), GainAllowance{find.Int(3), find.Int(4), find.Int(5)}, find.Int(2)};
    }
    find.Reset();
    const bool exists = stored.has_value();
    GainAllowance left;
    if (bounds) {
      const std::optional<GainAllowance> allowed = AllowSave(stored, save, *bounds);
      // Refusal is a result, not an exception. It comes before the counter is raised and before
      // any write, so a refused save leaves no trace.
      if (!allowed) return SaveOutcome::GainTooLarge;
      left = *allowed;
    }
    const std::int64_t seq = ++c.seq;
    // In an SQLite UPDATE the expressions see the old row, so the CASE compares with the previous
    // score although the same statement sets it. If 100 was reached at save 7, a save 9 still at
    // 100 keeps score_seq 7 but gets version 9; at 120 both become 9.
    if (exists) {
      // The score's time only moves when the score does, so a save for another cause keeps the
      // player's place among equal scores.
      c.db.Prepare(
              "UPDATE records SET score_seq=CASE WHEN score=?1 THEN score_seq ELSE ?2 END, score=?1, "
              "data=?3, version=?2, allowance_at=?5, minute_allowance=?6, day_allowance=?7, "
              "rise_allowance=?8 WHERE uid=?4")
          .Bind(1, save.score)
          .Bind(2, seq)
          .Bind(3, save.data)
          .Bind(4, uid)
          .Bind(5, save.at)
          .Bind(6, left.minute)
          .Bind(7, left.day)
          .Bind(8, left.rise)
          .Run();
    } else {
      c.db.Prepare(
              "INSERT INTO records(user_id, score, score_seq, data, version, allowance_at, minute_allowance, "
              "day_allowance, rise_allowance) VALUES(?1, ?2, ?3, ?4, ?3, ?5, ?6, ?7, ?8)")
          .Bind(1, save.user_id)
          .Bind(2, save.score)
          .Bind(3, seq)
          .Bind(4, save.data)
          .Bind(5, save.at)
          .Bind(6, left.minute)
          .Bind(7, left.day)
          .Bind(8, left.rise)
          .Run();
      // Taken right after the insert, before another insert on this connection replaces it; the
      // period rows below refer to this id.
      uid = c.db.LastInsertRowId();
    }
    // A delta of -1 marks a save made for another cause than an XP gain, and 0 adds nothing;
    // neither touches the period totals or their place in time.
    if (save.period_delta <= 0) return SaveOutcome::Saved;
    for (const std::string* period : {&save.month, &save.week})
      AddToPeriod(c, *period, uid, save.period_delta, seq);
    return SaveOutcome::Saved;
  }

  // The first gain in a period creates its row and later ones add to it. A total of 40 with a
  // delta of 30 at save 9 becomes 70, with total_seq and version both 9. Callers pass positive
  // deltas, so the total changes whenever its time does.
  static void AddToPeriod(WriteContext& c, const std::string& period, std::int64_t uid, std::int64_t delta,
                          std::int64_t seq) {
    c.db.Prepare(
            "INSERT INTO period_scores(period, uid, total, total_seq, version) VALUES(?1, ?2, ?3, ?4, ?4) "
            "ON CONFLICT(period, uid) DO UPDATE SET total=total+excluded.total, "
            "total_seq=excluded.total_seq, version=excluded.version")
        .Bind(1, period)
        .Bind(2, uid)
        .Bind(3, delta)
        .Bind(4, seq)
        .Run();
  }

  // Inserts the account unless its user id, or its name's key, is taken.
  static bool InsertAccount(WriteContext& c, const Account& account, const std::string& key) {
    // The exact name is compared as well as the key. Checking first and inserting afterwards
    // leaves no gap for another writer, as the batch's transaction already holds the write lock.
    Statement taken = c.db.Prepare("SELECT 1 FROM accounts WHERE name_key=?1 OR name=?2 LIMIT 1");
    taken.Bind(1, key).Bind(2, account.name);
    const bool nameTaken = taken.Step();
    taken.Reset();
    if (nameTaken) return false;
    c.db.Prepare(
            "INSERT OR IGNORE INTO accounts(user_id, name, salt, hash, iterations, name_key) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, account.user_id)
        .Bind(2, account.name)
        .BindBlob(3, account.password_salt)
        .BindBlob(4, account.password_hash)
        .Bind(5, account.password_iterations)
        .Bind(6, key)
        .Run();
    // With the name checked above, OR IGNORE is there for a user id already in use: the insert
    // then changes no row and this is false. The caller cannot tell the two refusals apart from
    // the result.
    return c.db.Changes() == 1;
  }

  // ---- boards ----

  // Brings the boards up to the newest committed write, whoever made it. The rows are read with no
  // lock on the boards, so listings that need no catching up are served meanwhile; the boards are held
  // exclusively only to place what was read.
  void CatchUp(Db& db) {
    const std::int64_t latest = ReadSeq(db);
    // The usual case, settled without a lock. The test is repeated below because another listing
    // may have done the work while this one waited for its turn.
    if (latest <= appliedVersion) return;
    std::lock_guard catching(boards->catchUpMutex());
    if (latest <= appliedVersion) return;  // another listing caught up meanwhile
    const std::int64_t from = appliedVersion;
    internal::BoardChanges changes;
    std::int64_t seen = 0;
    {
      // The counter and both tables are read from one snapshot, so `seen` describes exactly the
      // rows fetched. Read separately, a save committed in between could be counted as seen
      // without its row, and would be missing from the boards until the player saved again.
      ReadTransaction snapshot(db);
      seen = ReadSeq(db);
      // A record saved several times since `from` appears once, in its latest state: with 10
      // applied and saves 11 and 12 by the same player, one row with version 12 is read.
      Statement r = db.Prepare("SELECT uid, score, score_seq FROM records WHERE version>?1");
      r.Bind(1, from);
      while (r.Step()) changes.records.push_back({ToUid(r.Int(0)), r.Int(1), r.Int(2)});
      Statement t = db.Prepare("SELECT period, uid, total, total_seq FROM period_scores WHERE version>?1");
      t.Bind(1, from);
      while (t.Step())
        changes.totals.emplace_back(t.Text(0), internal::BoardRow{ToUid(t.Int(1)), t.Int(2), t.Int(3)});
    }
    boards->Apply(changes);
    // Raised after Apply, because other listings test it without a lock and must not take the
    // boards for current before the rows are placed.
    appliedVersion = std::max(appliedVersion.load(), seen);
  }

  // Nullopt for a user who has not saved a score yet, even if the account exists.
  std::optional<std::uint32_t> FindUid(Db& db, std::string_view userId) {
    Statement s = db.Prepare("SELECT uid FROM records WHERE user_id=?1");
    s.Bind(1, userId);
    if (!s.Step()) return std::nullopt;
    const std::uint32_t uid = ToUid(s.Int(0));
    s.Reset();
    return uid;
  }
};

SqliteStorage::SqliteStorage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqliteStorage::~SqliteStorage() {
  {
    std::lock_guard lock(impl_->queueMutex);
    // Set under the mutex both threads wait with; otherwise a thread that had just tested it could
    // go to sleep after the notification and miss it.
    impl_->stopping = true;
  }
  impl_->queueReady.notify_all();
  impl_->checkpointDue.notify_all();
  // Both threads hold a raw pointer to Impl, so they must have ended before impl_ is released.
  // Joining the writer waits for the jobs still queued.
  if (impl_->writer.joinable()) impl_->writer.join();
  if (impl_->checkpointer.joinable()) impl_->checkpointer.join();
}

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::filesystem::path& file,
                                                   const SqliteOptions& options, std::string& error) {
  try {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    impl->options = options;
    // Configure, Migrate and the settings below use writerDb on the calling thread, which is
    // possible because the writer thread does not exist yet.
    impl->writerDb = std::make_unique<Db>(file, true);
    Configure(*impl->writerDb);
    Migrate(*impl->writerDb, options.expect_schema);
    // Turns off the checkpoints SQLite would run within a commit; CheckpointLoop and RestartLog
    // take their place.
    impl->writerDb->Exec("PRAGMA wal_autocheckpoint=0");
    // A restarted log is cut back to its bound, so the disk holds little more than the database.
    impl->writerDb->Exec(("PRAGMA journal_size_limit=" +
                          std::to_string(std::max<std::int64_t>(options.max_log_bytes, 1 << 20)))
                             .c_str());
    {
      Statement page = impl->writerDb->Prepare("PRAGMA page_size");
      if (page.Step()) impl->pageSize = page.Int(0);
      page.Reset();
    }
    // After wal_autocheckpoint, which installs a hook of its own.
    sqlite3_wal_hook(impl->writerDb->handle(), &Impl::OnLogCommit, impl.get());
    {
      Db& db = *impl->writerDb;
      // Counter and records come from one snapshot, so the boards start out exactly at
      // appliedVersion, and CatchUp later fetches what is newer without a gap.
      ReadTransaction snapshot(db);
      impl->appliedVersion = ReadSeq(db);
      std::vector<internal::BoardRow> all;
      // Just the all-time scores are loaded here; List passes the boards a function that reads a
      // period's totals.
      Statement rows = db.Prepare("SELECT uid, score, score_seq FROM records");
      while (rows.Step()) all.push_back({ToUid(rows.Int(0)), rows.Int(1), rows.Int(2)});
      impl->boards = std::make_unique<internal::Boards>(options.top_rows);
      impl->boards->LoadAllTime(all);
    }
    // Moving the unique_ptr below does not move the Impl it owns, so this pointer stays valid for
    // the threads. They start last, when nothing else here touches writerDb.
    Impl* raw = impl.get();
    impl->writer = std::thread([raw] { raw->WriterLoop(); });
    impl->checkpointer = std::thread([raw] { raw->CheckpointLoop(); });
    return std::unique_ptr<SqliteStorage>(new SqliteStorage(std::move(impl)));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

// The identity starts unbound, with a NULL user. An id already present breaks the primary key, and
// the failure reaches the caller through Write.
void SqliteStorage::CreateIdentity(std::string_view identityId, std::int64_t now) {
  const std::string id(identityId);
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("INSERT INTO identities(id, user_id, created) VALUES(?1, NULL, ?2)")
        .Bind(1, id)
        .Bind(2, now)
        .Run();
  });
}

// Tells three cases apart: nullopt for an unknown identity, an empty string for one that is not
// bound, and otherwise the user id.
std::optional<std::string> SqliteStorage::IdentityBinding(std::string_view identityId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT user_id FROM identities WHERE id=?1");
  s.Bind(1, identityId);
  if (!s.Step()) return std::nullopt;
  std::string user = s.IsNull(0) ? std::string() : s.Text(0);
  s.Reset();
  return user;
}

bool SqliteStorage::BindIdentity(std::string_view identityId, std::string_view userId) {
  bool bound = false;
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("UPDATE identities SET user_id=?1 WHERE id=?2").Bind(1, userId).Bind(2, identityId).Run();
    // SQLite counts rows matched, not values altered, so binding again to the same user still
    // gives true; false means the identity does not exist. The same holds for unbinding below.
    bound = c.db.Changes() == 1;
  });
  return bound;
}

bool SqliteStorage::UnbindIdentity(std::string_view identityId) {
  bool found = false;
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("UPDATE identities SET user_id=NULL WHERE id=?1").Bind(1, identityId).Run();
    found = c.db.Changes() == 1;
  });
  return found;
}

bool SqliteStorage::CreateAccount(const Account& account) {
  // Computed here on the caller's thread, to keep the writer's share of the work small.
  const std::string key = AccountNameKey(account.name);
  bool created = false;
  impl_->Write([&](WriteContext& c) { created = Impl::InsertAccount(c, account, key); });
  return created;
}

namespace {

// Relies on the column order shared by the three account queries: user id, name, salt, hash,
// iterations. Nullopt when the query has no row.
std::optional<Account> ReadAccount(Statement& s) {
  if (!s.Step()) return std::nullopt;
  Account account;
  account.user_id = s.Text(0);
  account.name = s.Text(1);
  account.password_salt = s.Blob(2);
  account.password_hash = s.Blob(3);
  account.password_iterations = static_cast<int>(s.Int(4));
  s.Reset();
  return account;
}

}  // namespace

// Looks for the exact name first and then for its key. If older accounts "Ann" and "ann" share a
// key, each still finds its own, while "ANN" falls through to the key and gets the first by name.
std::optional<Account> SqliteStorage::AccountByName(std::string_view name) {
  Impl::Reader db(*impl_);
  Statement exact = db->Prepare("SELECT user_id, name, salt, hash, iterations FROM accounts WHERE name=?1");
  exact.Bind(1, name);
  if (std::optional<Account> account = ReadAccount(exact)) return account;
  // Accounts made before names were keyed may share a key; the oldest name in order answers.
  Statement folded = db->Prepare(
      "SELECT user_id, name, salt, hash, iterations FROM accounts WHERE name_key=?1 ORDER BY name LIMIT 1");
  folded.Bind(1, AccountNameKey(name));
  return ReadAccount(folded);
}

// Counts the attempt as a failure before the password is checked, so guesses sent in parallel
// cannot all slip in ahead of the count. The caller must call ForgetLoginFailures after a correct
// password, or good logins would add up to a delay.
LoginAttempt SqliteStorage::BeginLogin(std::string_view userId, std::int64_t now, const LoginDelays& delays) {
  LoginAttempt attempt;
  impl_->Write([&](WriteContext& c) {
    Statement read = c.db.Prepare("SELECT failures, next_attempt FROM login_failures WHERE user_id=?1");
    read.Bind(1, userId);
    std::int64_t failures = 0;
    if (read.Step()) {
      failures = read.Int(0);
      const std::int64_t next = read.Int(1);
      read.Reset();
      // An attempt made too early writes nothing, so it neither counts as a failure nor lengthens
      // the wait. At exactly `next` it is let through.
      if (now < next) {
        attempt = LoginAttempt{false, next - now};
        return;
      }
    } else {
      read.Reset();
    }
    ++failures;
    // With 5 free failures and a longest wait of 300 s, attempts 1 to 5 set no wait, the 6th sets
    // 1 s, the 7th 2 s, the 8th 4 s and the 14th 256 s; the 15th would set 512 s and is held to
    // 300. Beyond 20 the longest wait is used directly, which keeps the shift small enough not to
    // overflow.
    const std::int64_t beyond = failures - delays.free_failures;
    const std::int64_t wait =
        beyond <= 0 ? 0
                    : (beyond > 20 ? delays.max_delay_s
                                   : std::min(delays.max_delay_s, std::int64_t{1} << (beyond - 1)));
    c.db.Prepare(
            "INSERT INTO login_failures(user_id, failures, next_attempt) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(user_id) DO UPDATE SET failures=excluded.failures, "
            "next_attempt=excluded.next_attempt")
        .Bind(1, userId)
        .Bind(2, failures)
        .Bind(3, now + wait)
        .Run();
    attempt = LoginAttempt{true, 0};
  });
  return attempt;
}

// Deletes the row, so the next failure starts again from 1 with the free ones restored.
void SqliteStorage::ForgetLoginFailures(std::string_view userId) {
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("DELETE FROM login_failures WHERE user_id=?1").Bind(1, userId).Run();
  });
}

// Revoking the same token twice is harmless, since the second insert is ignored. Each call also
// clears out expired entries, which keeps the table from growing without end.
void SqliteStorage::RevokeToken(std::string_view digest, std::int64_t expires, std::int64_t now) {
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("INSERT OR IGNORE INTO revoked_tokens(digest, expires) VALUES(?1, ?2)")
        .BindBlob(1, digest)
        .Bind(2, expires)
        .Run();
    // A token past its time is refused anyway, so its revocation need not be kept.
    c.db.Prepare("DELETE FROM revoked_tokens WHERE expires<=?1").Bind(1, now).Run();
  });
}

// Reads committed data, so once RevokeToken has returned, later checks see the token as revoked.
bool SqliteStorage::IsTokenRevoked(std::string_view digest) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT 1 FROM revoked_tokens WHERE digest=?1");
  s.BindBlob(1, digest);
  const bool revoked = s.Step();
  s.Reset();
  return revoked;
}

std::optional<Account> SqliteStorage::AccountById(std::string_view userId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT user_id, name, salt, hash, iterations FROM accounts WHERE user_id=?1");
  s.Bind(1, userId);
  return ReadAccount(s);
}

// The user must have an account: foreign keys are enforced on the writer's connection, so an
// unknown id makes the insert, and with it this call, fail.
void SqliteStorage::CreateDeviceLogin(std::string_view id, std::string_view userId,
                                      std::string_view secretHash, std::int64_t now) {
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("INSERT INTO device_logins(id, user_id, secret_hash, created) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, id)
        .Bind(2, userId)
        .BindBlob(3, secretHash)
        .Bind(4, now)
        .Run();
  });
}

// Finding the id proves nothing about the bearer; the caller has to compare the returned hash with
// that of the secret presented.
std::optional<DeviceLogin> SqliteStorage::DeviceLoginById(std::string_view id) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT user_id, secret_hash FROM device_logins WHERE id=?1");
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  DeviceLogin login{s.Text(0), s.Blob(1)};
  s.Reset();
  return login;
}

// False when the id is unknown or was revoked before.
bool SqliteStorage::RevokeDeviceLogin(std::string_view id) {
  bool found = false;
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("DELETE FROM device_logins WHERE id=?1").Bind(1, id).Run();
    found = c.db.Changes() == 1;
  });
  return found;
}

bool SqliteStorage::AddFriends(std::string_view userId, std::string_view otherId, std::int64_t now) {
  bool added = false;
  impl_->Write([&](WriteContext& c) {
    // Both directions are written in one job, so a friendship is not left half recorded. Rows
    // already present keep their original `since`.
    for (const auto& [from, to] : {std::pair{userId, otherId}, std::pair{otherId, userId}}) {
      c.db.Prepare("INSERT OR IGNORE INTO friends(user_id, friend_id, since) VALUES(?1, ?2, ?3)")
          .Bind(1, from)
          .Bind(2, to)
          .Bind(3, now)
          .Run();
      // Accumulated over both inserts: true if at least one direction was new, false if the two
      // were friends already.
      added = added || c.db.Changes() == 1;
    }
  });
  return added;
}

// One direction is enough to ask for, because AddFriends writes both.
bool SqliteStorage::AreFriends(std::string_view userId, std::string_view otherId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT 1 FROM friends WHERE user_id=?1 AND friend_id=?2");
  s.Bind(1, userId).Bind(2, otherId);
  const bool found = s.Step();
  s.Reset();
  return found;
}

// Sorted by the name's key, so case does not split the list; name and id settle ties, which keeps
// the order stable between calls. SQLite reads a negative LIMIT as no limit.
std::vector<Friend> SqliteStorage::Friends(std::string_view userId, std::int32_t limit) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare(
      "SELECT a.user_id, a.name FROM friends f JOIN accounts a ON a.user_id=f.friend_id WHERE f.user_id=?1 "
      "ORDER BY a.name_key, a.name, a.user_id LIMIT ?2");
  s.Bind(1, userId).Bind(2, limit);
  std::vector<Friend> friends;
  while (s.Step()) friends.push_back(Friend{s.Text(0), s.Text(1)});
  return friends;
}

// The request goes in before its copies, which refer to it by foreign key. A recipient listed
// twice or without an account fails the job, and then neither the request nor any copy remains.
void SqliteStorage::CreateAppRequest(const AppRequest& request, const std::vector<std::string>& recipients) {
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare(
            "INSERT INTO app_requests(id, sender_id, message, data, title, created) VALUES(?1, ?2, ?3, ?4, "
            "?5, "
            "?6)")
        .Bind(1, request.id)
        .Bind(2, request.sender_id)
        .Bind(3, request.message)
        .Bind(4, request.data)
        .Bind(5, request.title)
        .Bind(6, request.created)
        .Run();
    for (const std::string& recipient : recipients) {
      c.db.Prepare("INSERT INTO app_request_recipients(request_id, user_id) VALUES(?1, ?2)")
          .Bind(1, request.id)
          .Bind(2, recipient)
          .Run();
    }
  });
}

namespace {

// The columns of the two queries below: the request, its sender's name, for one recipient's copy.
AppRequest ReadAppRequest(const Statement& s) {
  // Reads the current row by position and neither steps nor resets the statement; the callers do
  // that. Both queries must keep the same seven columns in the same order.
  return AppRequest{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Int(6)};
}

}  // namespace

// The join on the recipient means that someone the request was not sent to gets the same nullopt
// as for an unknown id.
std::optional<AppRequest> SqliteStorage::AppRequestFor(std::string_view requestId,
                                                       std::string_view recipientId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare(
      "SELECT r.id, r.sender_id, a.name, r.message, r.data, r.title, r.created FROM app_requests r "
      "JOIN app_request_recipients t ON t.request_id=r.id JOIN accounts a ON a.user_id=r.sender_id "
      "WHERE r.id=?1 AND t.user_id=?2");
  s.Bind(1, requestId).Bind(2, recipientId);
  if (!s.Step()) return std::nullopt;
  AppRequest request = ReadAppRequest(s);
  s.Reset();
  return request;
}

bool SqliteStorage::DeleteAppRequestFor(std::string_view requestId, std::string_view recipientId) {
  bool found = false;
  impl_->Write([&](WriteContext& c) {
    // Removes one recipient's copy and then the request if no copy is left. With two recipients,
    // the first call leaves the request in place and the second deletes it.
    c.db.Prepare("DELETE FROM app_request_recipients WHERE request_id=?1 AND user_id=?2")
        .Bind(1, requestId)
        .Bind(2, recipientId)
        .Run();
    // Must be read here, because the next DELETE replaces the count of changed rows.
    found = c.db.Changes() == 1;
    // The request itself goes with its last copy.
    c.db.Prepare(
            "DELETE FROM app_requests WHERE id=?1 AND NOT EXISTS (SELECT 1 FROM app_request_recipients WHERE "
            "request_id=?1)")
        .Bind(1, requestId)
        .Run();
  });
  return found;
}

// Newest first, with the id deciding between requests of the same second so that the order does
// not vary.
std::vector<AppRequest> SqliteStorage::PendingAppRequests(std::string_view recipientId, std::int32_t limit) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare(
      "SELECT r.id, r.sender_id, a.name, r.message, r.data, r.title, r.created FROM app_requests r "
      "JOIN app_request_recipients t ON t.request_id=r.id JOIN accounts a ON a.user_id=r.sender_id "
      "WHERE t.user_id=?1 ORDER BY r.created DESC, r.id LIMIT ?2");
  s.Bind(1, recipientId).Bind(2, limit);
  std::vector<AppRequest> requests;
  while (s.Step()) requests.push_back(ReadAppRequest(s));
  return requests;
}

// The author must have an account and the id must be new; otherwise the insert fails and the
// exception reaches the caller.
void SqliteStorage::CreateSharePost(const SharePost& post) {
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare(
            "INSERT INTO share_posts(id, user_id, link, title, description, picture, created) VALUES(?1, ?2, "
            "?3, "
            "?4, ?5, ?6, ?7)")
        .Bind(1, post.id)
        .Bind(2, post.user_id)
        .Bind(3, post.link)
        .Bind(4, post.title)
        .Bind(5, post.description)
        .Bind(6, post.picture)
        .Bind(7, post.created)
        .Run();
  });
}

std::vector<SharePost> SqliteStorage::SharePosts(std::string_view userId, std::int32_t limit) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare(
      "SELECT id, user_id, link, title, description, picture, created FROM share_posts WHERE user_id=?1 "
      "ORDER BY created DESC, id LIMIT ?2");
  s.Bind(1, userId).Bind(2, limit);
  std::vector<SharePost> posts;
  while (s.Step())
    posts.push_back(SharePost{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Int(6)});
  return posts;
}

// Nullopt until the player's first save.
std::optional<std::string> SqliteStorage::RecordData(std::string_view userId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT data FROM records WHERE user_id=?1");
  s.Bind(1, userId);
  if (!s.Step()) return std::nullopt;
  std::string data = s.Text(0);
  s.Reset();
  return data;
}

// A gain beyond the bounds comes back as an outcome; database failures are thrown out of Write.
SaveOutcome SqliteStorage::SaveScore(const ScoreSave& save, const GainBounds* bounds) {
  SaveOutcome outcome = SaveOutcome::Saved;
  impl_->Write([&](WriteContext& c) { outcome = Impl::ApplySave(c, save, bounds); });
  return outcome;
}

// Writes the whole list in one job, so an exception for one player undoes them all. `record` runs
// on the writer thread and must not call a method that writes to this store, which would wait for
// itself.
void SqliteStorage::WritePlayers(
    const std::vector<BulkPlayer>& players,
    const std::function<std::string(const BulkPlayer&, const std::string&, const ScoreSave&)>& record) {
  impl_->Write([&](WriteContext& c) {
    for (const BulkPlayer& player : players) {
      // A player without saves gets no account either.
      if (player.saves.empty()) continue;
      Account account = player.account;
      // A taken name gets a number after the original name: "Ann", then "Ann 2", then "Ann 3".
      for (int n = 2;; ++n) {
        if (Impl::InsertAccount(c, account, AccountNameKey(account.name))) break;
        // InsertAccount also refuses a user id in use, which no other name would cure; without
        // this check the loop would never end.
        Statement id = c.db.Prepare("SELECT 1 FROM accounts WHERE user_id=?1");
        id.Bind(1, account.user_id);
        const bool idTaken = id.Step();
        id.Reset();
        if (idTaken) throw std::runtime_error("the user id " + account.user_id + " is already taken");
        account.name = player.account.name + " " + std::to_string(n);
      }
      // The record and the periods as the saves one after another would leave them.
      const ScoreSave& last = player.saves.back();
      std::int64_t scoreSeq = 0;
      // Starts below any real score, so the first save sets scoreSeq even when its score is 0.
      std::int64_t score = -1;
      std::map<std::string, std::pair<std::int64_t, std::int64_t>> periods;  // total, seq of last gain
      // Replays the saves in memory using one number for each, as separate saves would. Scores 10,
      // 25, 25 numbered 5, 6, 7 leave scoreSeq at 6, since the last save did not move the score.
      for (const ScoreSave& save : player.saves) {
        const std::int64_t seq = ++c.seq;
        if (save.score != score) scoreSeq = seq;
        score = save.score;
        if (save.period_delta <= 0) continue;
        for (const std::string* period : {&save.month, &save.week}) {
          auto& [total, at] = periods[*period];
          total += save.period_delta;
          at = seq;
        }
      }
      // The version is the player's last number, so CatchUp finds the row whatever score_seq is.
      // The allowances are not set here and take the column default of 0.
      c.db.Prepare(
              "INSERT INTO records(user_id, score, score_seq, data, version, allowance_at) "
              "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
          .Bind(1, account.user_id)
          .Bind(2, last.score)
          .Bind(3, scoreSeq)
          .Bind(4, record(player, account.name, last))
          .Bind(5, c.seq)
          .Bind(6, last.at)
          .Run();
      const std::int64_t uid = c.db.LastInsertRowId();
      for (const auto& [period, entry] : periods) {
        // A plain insert suffices: the uid is new and the map holds each period once.
        c.db.Prepare(
                "INSERT INTO period_scores(period, uid, total, total_seq, version) VALUES(?1, ?2, ?3, ?4, "
                "?5)")
            .Bind(1, period)
            .Bind(2, uid)
            .Bind(3, entry.first)
            .Bind(4, entry.second)
            .Bind(5, c.seq)
            .Run();
      }
    }
  });
}

// Brings the boards up to date, then lets them choose the entries, with `load` to read a period's
// totals and `render` to turn ranked entries into rows. Every listing therefore includes the saves
// committed before it began.
Listing SqliteStorage::List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
                            std::string_view requesterId) {
  assert(first >= 0 && count >= 0);
  Impl& impl = *impl_;
  Impl::Reader db(impl);
  impl.CatchUp(*db);
  // An empty id, or a player without a record, is passed on as no requester.
  const std::optional<std::uint32_t> requester =
      requesterId.empty() ? std::nullopt : impl.FindUid(*db, requesterId);
  const auto load = [&](const std::string& period) {
    std::vector<internal::BoardRow> rows;
    Statement s = db->Prepare("SELECT uid, total, total_seq FROM period_scores WHERE period=?1");
    s.Bind(1, period);
    while (s.Step()) rows.push_back({ToUid(s.Int(0)), s.Int(1), s.Int(2)});
    return rows;
  };
  // `from` is the number of places before the first entry, so with 20 the entries get ranks 21, 22
  // and so on. The score comes from the board entry and the data from the database.
  const auto render = [&](const std::vector<internal::RankKey>& entries, std::int32_t from) {
    std::vector<RankedRow> rows;
    rows.reserve(entries.size());
    ReadTransaction snapshot(*db);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Statement s = db->Prepare("SELECT user_id, data FROM records WHERE uid=?1");
      s.Bind(1, entries[i].uid);
      // A missing record is left out without moving the others up, since a rank follows from the
      // position in `entries`.
      if (!s.Step()) continue;
      rows.push_back(RankedRow{s.Text(0), static_cast<std::int32_t>(from + static_cast<std::int32_t>(i) + 1),
                               entries[i].score, s.Text(1)});
      s.Reset();
    }
    return rows;
  };
  return impl.boards->List(board, first, count, requester, load, render);
}

// Fills a store directly, without the writer thread or boards. Ids start from p0 on every call, so
// seeding a file that already holds these players fails on the unique user id.
void SqliteStorage::SeedForBenchmark(const std::filesystem::path& file, std::int64_t players,
                                     std::int64_t now) {
  Db db(file, true);
  Configure(db);
  Migrate(db, false);
  // Skips syncing to disk for speed, so a power loss during seeding can corrupt the file.
  db.Exec("PRAGMA synchronous=OFF");
  // A fixed seed, so runs with the same library and number of players produce the same scores.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int32_t> score(0, 2'000'000);
  std::uniform_int_distribution<std::int32_t> delta(1, 5000);
  const std::string month = MonthKey(now);
  const std::string week = WeekKey(now);
  std::int64_t seq = ReadSeq(db);
  constexpr std::int64_t kPerTransaction = 100000;
  // Commits in blocks to bound the size of one transaction: 250000 players make two blocks of
  // 100000 and one of 50000.
  for (std::int64_t begin = 0; begin < players; begin += kPerTransaction) {
    db.Exec("BEGIN");
    for (std::int64_t i = begin; i < std::min(players, begin + kPerTransaction); ++i) {
      ++seq;
      const std::string id = "p" + std::to_string(i);
      const std::int32_t points = score(random);
      const std::string data =
          R"({"name":"Player )" + std::to_string(i) + R"(","id":")" + id + R"(","points":)" +
          std::to_string(points) + R"(,"avatar":)" + std::to_string(i % 12) +
          R"(,"coins":5000,"level":12,"rank":0,"gems":10,"timestamp":"636913312439118356",)"
          R"("striker":3,"strikers":"0:1:3","freeze":20})";
      db.Prepare("INSERT INTO records(user_id, score, score_seq, data, version) VALUES(?1, ?2, ?3, ?4, ?3)")
          .Bind(1, id)
          .Bind(2, points)
          .Bind(3, seq)
          .Bind(4, data)
          .Run();
      const std::int64_t uid = db.LastInsertRowId();
      for (const std::string* period : {&month, &week}) {
        db.Prepare(
              "INSERT INTO period_scores(period, uid, total, total_seq, version) VALUES(?1, ?2, ?3, ?4, ?4)")
            .Bind(1, *period)
            .Bind(2, uid)
            .Bind(3, delta(random))
            .Bind(4, seq)
            .Run();
      }
    }
    db.Exec("COMMIT");
  }
  // Stores the last number handed out, so saves made once the service opens the file are numbered
  // above the seeded rows.
  db.Prepare("UPDATE meta SET value=?1 WHERE name='seq'").Bind(1, seq).Run();
}

}  // namespace cloud
