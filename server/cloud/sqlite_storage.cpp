/*
 * Keeps identities, accounts, score records and period totals in SQLite, and ranks players from
 * in-memory trees built out of those rows. A write becomes a job on a queue; the single writer
 * thread runs the waiting jobs in one transaction, and the caller blocks until that transaction
 * has ended. Reads borrow a pooled connection and query the database directly. A listing first
 * replays rows newer than appliedVersion into the trees, then picks positions there and fetches
 * the texts by uid. Rows and the save counter must commit together, since the counter alone tells
 * a listing that the trees are behind.
 */
#include "cloud/sqlite_storage.h"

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

#include "cloud/internal/rank_index.h"
#include "cloud/internal/sqlite_db.h"
#include "cloud/periods.h"

namespace cloud {

using internal::Db;
using internal::RankIndex;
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
};
// Adding a migration without raising kSchemaVersion, or the reverse, stops the build, so the loop
// in Migrate cannot index past the array.
static_assert(std::size(kMigrations) == SqliteStorage::kSchemaVersion);

// Period boards kept in memory: this month and week, and the previous ones for a client that asks at
// the turn of a period.
constexpr std::size_t kMaxPeriodBoards = 4;

// The prefix keeps a month and a week with the same key text apart in `periods`. CatchUp builds
// the same keys from the bare period text, so the prefixes there must match these.
std::string PeriodKey(const BoardPeriod& board) {
  return (board.board == Board::Monthly ? "M:" : "W:") + board.period;
}

// journal_mode answers with the mode now in force, so the returned text has to be checked. WAL
// mode is stored in the file and reaches the other connections too, while synchronous and
// foreign_keys hold for this connection only. Must run outside a transaction, where SQLite would
// ignore the foreign_keys change.
void Configure(Db& db) {
  Statement mode = db.Prepare("PRAGMA journal_mode=WAL");
  if (!mode.Step() || mode.Text(0) != "wal")
    throw std::runtime_error("the database cannot use WAL journaling");
  mode.Reset();
  db.Exec("PRAGMA synchronous=FULL");
  db.Exec("PRAGMA foreign_keys=ON");
}

// BEGIN IMMEDIATE takes the write lock before the version is read, so two processes opening one
// file cannot both run the same step. The version is part of the transaction, so a failed step
// rolls back its tables and the version together.
void Migrate(Db& db) {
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
    for (; version < SqliteStorage::kSchemaVersion; ++version) {
      db.Exec(kMigrations[version]);
      db.Exec(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
    }
    db.Exec("COMMIT");
  } catch (...) {
    db.Exec("ROLLBACK");
    throw;
  }
}

// Inside a transaction the counter belongs to the same snapshot as the rows read beside it;
// outside one it is only a hint that may be outdated at once.
std::int64_t ReadSeq(Db& db) {
  Statement s = db.Prepare("SELECT value FROM meta WHERE name='seq'");
  if (!s.Step()) throw std::runtime_error("the database has no save counter");
  const std::int64_t seq = s.Int(0);
  s.Reset();
  return seq;
}

// Row ids have 64 bits in SQLite but 32 in the rank trees. Accepts 1 to 4294967295 and throws
// otherwise, since a wrapped id would merge two players.
std::uint32_t ToUid(std::int64_t rowid) {
  if (rowid <= 0 || rowid > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("record id out of range");
  return static_cast<std::uint32_t>(rowid);
}

}  // namespace

// Handed by Commit to each job of a batch; both references are valid only while the job runs.
struct WriteContext {
  Db& db;
  std::int64_t& seq;  // the store's save counter, written back when the batch commits
};

struct SqliteStorage::Impl {
  // Lives on the stack of the thread waiting in Write, which stays there until `done` is
  // fulfilled.
  struct Job {
    std::function<void(WriteContext&)> apply;
    std::promise<void> done;
  };

  // One ranking and its cached first page, both guarded by boardsMutex. List renders rows without
  // that lock and compares `generation` afterwards to learn whether they may still be cached.
  struct BoardCache {
    RankIndex index;
    std::shared_ptr<const std::vector<RankedRow>> top;  // the first `top_rows` rows, rendered
    std::uint64_t generation = 0;                       // bumped whenever `top` may be stale
  };

  std::filesystem::path file;
  SqliteOptions options;

  // Once Open has started the threads, only the writer thread uses this connection, so it needs no
  // lock.
  std::unique_ptr<Db> writerDb;
  std::mutex queueMutex;
  std::condition_variable queueReady;
  // Borrowed pointers, guarded by queueMutex; the jobs belong to the callers of Write.
  std::deque<Job*> queue;
  // Guarded by queueMutex and watched by both background threads.
  bool stopping = false;
  std::thread writer;
  std::thread checkpointer;
  std::condition_variable checkpointDue;  // its own, so a write's notify always reaches the writer

  std::mutex poolMutex;
  // Guarded by poolMutex. Grows to the largest number of Readers alive at once and is not trimmed
  // while the store is open.
  std::vector<std::unique_ptr<Db>> idleReaders;

  // Guards appliedVersion, the boards and periodOrder. Take catchUpMutex first where both are
  // needed; the opposite order could deadlock.
  std::shared_mutex boardsMutex;
  std::mutex catchUpMutex;  // one listing reads the newer rows at a time
  // The trees hold at least every row change up to this save counter; CatchUp reads only rows with
  // a higher version.
  std::int64_t appliedVersion = 0;
  BoardCache allTime;
  std::map<std::string, std::unique_ptr<BoardCache>> periods;
  // The keys of `periods` in order of loading, oldest first, which is also the order of eviction.
  std::deque<std::string> periodOrder;

  // ---- connections ----

  class Reader {
   public:
    // Reuses the connection returned last. When none is idle a new one is opened after the pool
    // lock is released, so a slow open does not hold up other readers.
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
    // Statements on the connection must be finished by now, as another thread may borrow it next.
    // Callers declare them after the Reader, so they are destroyed first.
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
    // The queue gets a pointer to this local, and `apply` may capture the caller's locals by
    // reference. Both are sound only because done.get() below blocks until the writer has dealt
    // with the job.
    Job job{std::move(apply), {}};
    std::future<void> done = job.done.get_future();
    {
      std::lock_guard lock(queueMutex);
      queue.push_back(&job);
    }
    queueReady.notify_one();
    done.get();  // rethrows the job's failure
  }

  // Checkpoints copy the log back into the database; run passively beside the writer, they never hold a
  // commit (and its waiting requests) behind the database file's own fsync.
  void CheckpointLoop() {
    Db db(file, false);
    for (;;) {
      {
        std::unique_lock lock(queueMutex);
        // Waits half a second between checkpoints, or less when the store closes. The lock is
        // dropped before the checkpoint runs, so Write can go on queueing.
        if (checkpointDue.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping; })) return;
      }
      try {
        db.Exec("PRAGMA wal_checkpoint(PASSIVE)");
      } catch (const std::exception&) {
        // Busy or failed: the next round tries again; the log only grows meanwhile.
      }
    }
  }

  // Requests that arrive during a commit pile up and form the next batch. After `stopping` is set
  // the loop still drains the queue and returns only when it is empty, so no waiting caller is
  // left blocked.
  void WriterLoop() {
    for (;;) {
      std::vector<Job*> batch;
      {
        std::unique_lock lock(queueMutex);
        queueReady.wait(lock, [&] { return stopping || !queue.empty(); });
        if (queue.empty()) return;
        // With max_batch 1024 and 1500 jobs waiting, this takes 1024 in arrival order and leaves
        // 476 for the next round.
        while (!queue.empty() && batch.size() < options.max_batch) {
          batch.push_back(queue.front());
          queue.pop_front();
        }
      }
      Commit(batch);
    }
  }

  // One transaction for the whole batch; each job in a savepoint of its own, so a refused job (a name
  // already taken) fails alone while the batch commits.
  void Commit(const std::vector<Job*>& batch) {
    Db& db = *writerDb;
    std::vector<std::exception_ptr> errors(batch.size());
    try {
      db.Exec("BEGIN IMMEDIATE");
      try {
        // Read anew for each batch, under the write lock, because another process sharing the file
        // may have advanced the counter since the last one.
        std::int64_t seq = ReadSeq(db);
        WriteContext context{db, seq};
        for (std::size_t i = 0; i < batch.size(); ++i) {
          db.Prepare("SAVEPOINT job").Run();
          try {
            batch[i]->apply(context);
            db.Prepare("RELEASE job").Run();
          } catch (...) {
            errors[i] = std::current_exception();
            // ROLLBACK TO undoes the job's changes but leaves the savepoint open, so RELEASE must
            // follow before the next job opens its own. The counter in memory is not wound back; a
            // refused save merely leaves a gap in the numbers.
            db.Prepare("ROLLBACK TO job").Run();
            db.Prepare("RELEASE job").Run();
          }
        }
        // Committed with the rows it numbers, so a reader that sees the new counter also sees the
        // rows behind it.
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
    // Callers are released only after the commit has succeeded or failed. If the second of three
    // jobs was refused, the first and third succeed here and the second gets its own exception.
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (errors[i]) {
        batch[i]->done.set_exception(errors[i]);
      } else {
        batch[i]->done.set_value();
      }
    }
  }

  static void ApplySave(WriteContext& c, const ScoreSave& save) {
    // One number serves as the record's version, the period rows' version and the tie-breaking
    // time, so later saves get larger values even within one batch.
    const std::int64_t seq = ++c.seq;
    Statement find = c.db.Prepare("SELECT uid FROM records WHERE user_id=?1");
    find.Bind(1, save.user_id);
    std::int64_t uid = 0;
    if (find.Step()) {
      // The update sees the old row in its CASE. A score of 500 reached at seq 7 and saved again
      // as 500 at seq 12 keeps score_seq 7 while version becomes 12; saved as 600, both become 12.
      uid = find.Int(0);
      find.Reset();
      // The score's time only moves when the score does, so a save for another cause keeps the
      // player's place among equal scores.
      c.db.Prepare(
              "UPDATE records SET score_seq=CASE WHEN score=?1 THEN score_seq ELSE ?2 END, score=?1, "
              "data=?3, version=?2 WHERE uid=?4")
          .Bind(1, save.score)
          .Bind(2, seq)
          .Bind(3, save.data)
          .Bind(4, uid)
          .Run();
    } else {
      find.Reset();
      c.db.Prepare("INSERT INTO records(user_id, score, score_seq, data, version) VALUES(?1, ?2, ?3, ?4, ?3)")
          .Bind(1, save.user_id)
          .Bind(2, save.score)
          .Bind(3, seq)
          .Bind(4, save.data)
          .Run();
      uid = c.db.LastInsertRowId();
    }
    // A save without a positive gain leaves the period totals, and so the period rankings,
    // untouched.
    if (save.period_delta <= 0) return;
    for (const std::string* period : {&save.month, &save.week}) {
      // The first gain in a period inserts a row and later ones add to it: a total of 300 and a
      // delta of 50 give 350. total_seq moves each time because the total changes each time.
      c.db.Prepare(
              "INSERT INTO period_scores(period, uid, total, total_seq, version) VALUES(?1, ?2, ?3, ?4, ?4) "
              "ON CONFLICT(period, uid) DO UPDATE SET total=total+excluded.total, "
              "total_seq=excluded.total_seq, version=excluded.version")
          .Bind(1, *period)
          .Bind(2, uid)
          .Bind(3, save.period_delta)
          .Bind(4, seq)
          .Run();
    }
  }

  // ---- boards ----

  void Invalidate(BoardCache& board) {
    // Listings already holding the old rows keep them through their own shared_ptr. The new
    // generation stops a List that is still rendering from caching rows chosen before this change.
    board.top.reset();
    ++board.generation;
  }

  // Drops the cached page only if the player was or now is on it. Positions count from 0, so with
  // 100 top rows a move from 250 to 180 keeps the page, while 250 to 40 or 40 to 250 drops it.
  // Caller holds boardsMutex exclusively.
  void Place(BoardCache& board, std::uint32_t uid, std::int64_t score, std::int64_t seq) {
    const auto top = static_cast<std::size_t>(options.top_rows);
    const std::optional<std::size_t> before = board.index.Position(uid);
    board.index.Set(uid, score, seq);
    const std::optional<std::size_t> after = board.index.Position(uid);
    if ((before && *before < top) || (after && *after < top)) Invalidate(board);
  }

  // Caller holds boardsMutex exclusively.
  void LoadPeriod(Db& db, const std::string& key, const std::string& period) {
    // A period without rows still gets an empty board, so the lookup that follows in List
    // succeeds.
    auto board = std::make_unique<BoardCache>();
    Statement rows = db.Prepare("SELECT uid, total, total_seq FROM period_scores WHERE period=?1");
    rows.Bind(1, period);
    while (rows.Step()) board->index.Set(ToUid(rows.Int(0)), rows.Int(1), rows.Int(2));
    periods[key] = std::move(board);
    periodOrder.push_back(key);
    // The new key is at the back, so a load cannot evict its own board. A fifth board drops the
    // one loaded first, however recently it was used; its totals remain in the database and can be
    // loaded again.
    while (periodOrder.size() > kMaxPeriodBoards) {
      periods.erase(periodOrder.front());
      periodOrder.pop_front();
    }
  }

  // Brings the boards up to the newest committed write, whoever made it. The rows are read with no
  // lock on the boards, so listings that need no catching up are served meanwhile; the boards are held
  // exclusively only to place what was read.
  void CatchUp(Db& db) {
    // Read before the locks as a cheap test; in the common case nothing is newer and only a shared
    // lock is taken.
    const std::int64_t latest = ReadSeq(db);
    const auto behind = [&] {
      std::shared_lock lock(boardsMutex);
      return latest > appliedVersion;
    };
    if (!behind()) return;
    std::lock_guard catching(catchUpMutex);
    if (!behind()) return;  // another listing caught up meanwhile
    // This value cannot go stale while the rows are read, since appliedVersion changes only under
    // catchUpMutex.
    std::int64_t from = 0;
    {
      std::shared_lock lock(boardsMutex);
      from = appliedVersion;
    }
    struct Row {
      std::uint32_t uid;
      std::int64_t score;
      std::int64_t seq;
    };
    std::vector<Row> records;
    std::vector<std::pair<std::string, Row>> totals;
    std::int64_t seen = 0;
    {
      ReadTransaction snapshot(db);
      // Read again inside the snapshot, so the counter and the rows agree. With appliedVersion 40
      // and a counter of 43, the rows changed by saves 41 to 43 are read; one saved twice appears
      // once, in its latest state.
      seen = ReadSeq(db);
      Statement r = db.Prepare("SELECT uid, score, score_seq FROM records WHERE version>?1");
      r.Bind(1, from);
      while (r.Step()) records.push_back(Row{ToUid(r.Int(0)), r.Int(1), r.Int(2)});
      Statement t = db.Prepare("SELECT period, uid, total, total_seq FROM period_scores WHERE version>?1");
      t.Bind(1, from);
      while (t.Step()) totals.emplace_back(t.Text(0), Row{ToUid(t.Int(1)), t.Int(2), t.Int(3)});
    }
    const auto top = static_cast<std::size_t>(options.top_rows);
    std::unique_lock lock(boardsMutex);
    for (const Row& row : records) {
      Place(allTime, row.uid, row.score, row.seq);
      // The record's text is shown on the period boards too.
      for (auto& [key, board] : periods) {
        // A save may change the text without changing a period total, and then no row in `totals`
        // would refresh that board's cached page.
        const std::optional<std::size_t> at = board->index.Position(row.uid);
        if (at && *at < top) Invalidate(*board);
      }
    }
    for (const auto& [period, row] : totals) {
      // period_scores does not say whether a period is a month or a week, so both keys are tried.
      // Boards not in memory are skipped; LoadPeriod reads their full totals when they are asked
      // for.
      for (const char* prefix : {"M:", "W:"}) {
        auto board = periods.find(prefix + period);
        if (board != periods.end()) Place(*board->second, row.uid, row.score, row.seq);
      }
    }
    // Set only after all rows are placed, under the same exclusive lock, so no listing sees the
    // new version with old trees.
    appliedVersion = std::max(appliedVersion, seen);
  }

  // Caller holds boardsMutex (either way).
  BoardCache* FindBoard(const BoardPeriod& board) {
    // The returned pointer is good only while the lock is held, since loading another period may
    // evict the board. Nullptr means not loaded, not that the period has no scores.
    if (board.board == Board::AllTime) return &allTime;
    auto found = periods.find(PeriodKey(board));
    return found == periods.end() ? nullptr : found->second.get();
  }

  // Nullopt for a user who has never saved a score.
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

// The flag is set under the mutex so that a thread between testing it and going to sleep cannot
// miss the wake-up. Both threads use Impl and must be joined before it is destroyed; the writer
// commits what is still queued first.
SqliteStorage::~SqliteStorage() {
  {
    std::lock_guard lock(impl_->queueMutex);
    impl_->stopping = true;
  }
  impl_->queueReady.notify_all();
  impl_->checkpointDue.notify_all();
  if (impl_->writer.joinable()) impl_->writer.join();
  if (impl_->checkpointer.joinable()) impl_->checkpointer.join();
}

// Only the all-time board is built here; period boards are loaded when first listed. Exceptions
// end as `error` and nullptr, so callers need no try block.
std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::filesystem::path& file,
                                                   const SqliteOptions& options, std::string& error) {
  try {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    impl->options = options;
    impl->writerDb = std::make_unique<Db>(file, true);
    Configure(*impl->writerDb);
    Migrate(*impl->writerDb);
    // Leaves checkpoints to CheckpointLoop; otherwise a commit that finds the log long enough
    // would run one itself while its callers wait.
    impl->writerDb->Exec("PRAGMA wal_autocheckpoint=0");
    {
      Db& db = *impl->writerDb;
      // Counter and scores come from one snapshot, so starting from this version neither skips a
      // later save nor reads old ones again.
      ReadTransaction snapshot(db);
      impl->appliedVersion = ReadSeq(db);
      Statement rows = db.Prepare("SELECT uid, score, score_seq FROM records");
      while (rows.Step()) impl->allTime.index.Set(ToUid(rows.Int(0)), rows.Int(1), rows.Int(2));
    }
    // Moving the unique_ptr below does not move the Impl, so the threads may keep this address.
    // They start last, when the schema and the all-time tree are ready.
    Impl* raw = impl.get();
    impl->writer = std::thread([raw] { raw->WriterLoop(); });
    impl->checkpointer = std::thread([raw] { raw->CheckpointLoop(); });
    return std::unique_ptr<SqliteStorage>(new SqliteStorage(std::move(impl)));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

// The identity starts unbound. A repeated id breaks the primary key, so that job fails alone and
// Write rethrows its error.
void SqliteStorage::CreateIdentity(std::string_view identityId, std::int64_t now) {
  const std::string id(identityId);
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("INSERT INTO identities(id, user_id, created) VALUES(?1, NULL, ?2)")
        .Bind(1, id)
        .Bind(2, now)
        .Run();
  });
}

std::optional<std::string> SqliteStorage::IdentityBinding(std::string_view identityId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT user_id FROM identities WHERE id=?1");
  s.Bind(1, identityId);
  if (!s.Step()) return std::nullopt;
  // NULL means known but unbound and becomes an empty string, which keeps it apart from the
  // nullopt of an unknown identity.
  std::string user = s.IsNull(0) ? std::string() : s.Text(0);
  s.Reset();
  return user;
}

// Replaces an earlier binding without asking. The user id is not checked against accounts.
bool SqliteStorage::BindIdentity(std::string_view identityId, std::string_view userId) {
  bool bound = false;
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("UPDATE identities SET user_id=?1 WHERE id=?2").Bind(1, userId).Bind(2, identityId).Run();
    // The id is the primary key, so the count is 0 or 1. If the commit fails later, Write throws
    // and this result is not returned.
    bound = c.db.Changes() == 1;
  });
  return bound;
}

bool SqliteStorage::UnbindIdentity(std::string_view identityId) {
  bool found = false;
  impl_->Write([&](WriteContext& c) {
    c.db.Prepare("UPDATE identities SET user_id=NULL WHERE id=?1").Bind(1, identityId).Run();
    // SQLite counts matched rows even if the value stays the same, so unbinding an unbound
    // identity still returns true.
    found = c.db.Changes() == 1;
  });
  return found;
}

bool SqliteStorage::CreateAccount(const Account& account) {
  bool created = false;
  impl_->Write([&](WriteContext& c) {
    // OR IGNORE turns a clash on either the user id or the name into zero changed rows, so a taken
    // name gives false instead of an exception.
    c.db.Prepare(
            "INSERT OR IGNORE INTO accounts(user_id, name, salt, hash, iterations) VALUES(?1, ?2, ?3, ?4, "
            "?5)")
        .Bind(1, account.user_id)
        .Bind(2, account.name)
        .BindBlob(3, account.password_salt)
        .BindBlob(4, account.password_hash)
        .Bind(5, account.password_iterations)
        .Run();
    created = c.db.Changes() == 1;
  });
  return created;
}

namespace {

// Columns are read by position, so each query passed in must select user_id, name, salt, hash and
// iterations in that order.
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

std::optional<Account> SqliteStorage::AccountByName(std::string_view name) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT user_id, name, salt, hash, iterations FROM accounts WHERE name=?1");
  s.Bind(1, name);
  return ReadAccount(s);
}

std::optional<Account> SqliteStorage::AccountById(std::string_view userId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT user_id, name, salt, hash, iterations FROM accounts WHERE user_id=?1");
  s.Bind(1, userId);
  return ReadAccount(s);
}

std::optional<std::string> SqliteStorage::RecordData(std::string_view userId) {
  Impl::Reader db(*impl_);
  Statement s = db->Prepare("SELECT data FROM records WHERE user_id=?1");
  s.Bind(1, userId);
  if (!s.Step()) return std::nullopt;
  // Taken before Reset, after which the row's columns can no longer be read.
  std::string data = s.Text(0);
  s.Reset();
  return data;
}

void SqliteStorage::SaveScore(const ScoreSave& save) {
  impl_->Write([&](WriteContext& c) { Impl::ApplySave(c, save); });
}

// Ranks come from the tree and texts from the database. The board lock is not held while texts are
// fetched, so a large page does not hold up catching up.
Listing SqliteStorage::List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
                            std::string_view requesterId) {
  assert(first >= 0 && count >= 0);
  Impl& impl = *impl_;
  Impl::Reader db(impl);
  impl.CatchUp(*db);
  const std::optional<std::uint32_t> requester =
      requesterId.empty() ? std::nullopt : impl.FindUid(*db, requesterId);
  // Only this exact request is served from the cache and may refill it; other ranges are rendered
  // each time.
  const bool page = first == 0 && count == impl.options.top_rows;

  Listing listing;
  std::vector<internal::RankKey> entries;
  std::uint64_t generation = 0;
  // A missing board is loaded and the lookup repeated under the shared lock. Further rounds occur
  // only if other loads evict the board in between.
  for (;;) {
    {
      std::shared_lock lock(impl.boardsMutex);
      if (Impl::BoardCache* cache = impl.FindBoard(board)) {
        // Done before the cached page is returned, as the rank differs per requester and is not
        // part of the shared rows. Position 0 is rank 1; a player absent from this board gets 0.
        if (requester) {
          const std::optional<std::size_t> at = cache->index.Position(*requester);
          listing.requester_rank =
              at ? static_cast<std::int32_t>(std::min<std::size_t>(*at + 1, INT32_MAX)) : 0;
        }
        if (page && cache->top) {
          listing.rows = cache->top;
          return listing;
        }
        // Taken under the same lock as the entries, so a later mismatch shows that the page may
        // have changed since they were picked.
        generation = cache->generation;
        if (static_cast<std::size_t>(first) < cache->index.size()) {
          cache->index.VisitFrom(static_cast<std::size_t>(first), [&](const internal::RankKey& key) {
            entries.push_back(key);
            return entries.size() < static_cast<std::size_t>(count);
          });
        }
        break;
      }
    }
    // Loading takes the catching-up turn too, so no catch-up read before the load is placed after it.
    std::lock_guard catching(impl.catchUpMutex);
    std::unique_lock lock(impl.boardsMutex);
    // Another listing may have loaded the board while this one waited for the locks; a second load
    // would enter its key in periodOrder twice.
    if (!impl.FindBoard(board)) impl.LoadPeriod(*db, PeriodKey(board), board.period);
  }

  auto rows = std::make_shared<std::vector<RankedRow>>();
  rows->reserve(entries.size());
  {
    ReadTransaction snapshot(*db);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Statement s = db->Prepare("SELECT user_id, data FROM records WHERE uid=?1");
      s.Bind(1, entries[i].uid);
      if (!s.Step()) continue;
      // Ranks follow the position in the tree: with `first` 20, the entry at index 0 gets rank 21.
      // An entry skipped above leaves a gap rather than shifting the ranks after it.
      rows->push_back(RankedRow{s.Text(0),
                                static_cast<std::int32_t>(first + static_cast<std::int32_t>(i) + 1),
                                entries[i].score, s.Text(1)});
      s.Reset();
    }
  }
  listing.rows = rows;
  if (page) {
    // The board may have been evicted or changed while the lock was free. The rows still go to
    // this caller, but are cached only if the generation is unchanged.
    std::unique_lock lock(impl.boardsMutex);
    Impl::BoardCache* cache = impl.FindBoard(board);
    if (cache && cache->generation == generation) cache->top = rows;
  }
  return listing;
}

// Inserts plainly, without handling conflicts, so a file that already holds player p0 makes it
// fail.
void SqliteStorage::SeedForBenchmark(const std::filesystem::path& file, std::int64_t players,
                                     std::int64_t now) {
  Db db(file, true);
  Configure(db);
  Migrate(db);
  // Overrides the FULL set by Configure, for this connection only, trading durability for speed
  // while filling.
  db.Exec("PRAGMA synchronous=OFF");
  // The fixed seed makes repeated runs with the same library draw the same scores.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int32_t> score(0, 2'000'000);
  std::uniform_int_distribution<std::int32_t> delta(1, 5000);
  const std::string month = MonthKey(now);
  const std::string week = WeekKey(now);
  std::int64_t seq = ReadSeq(db);
  constexpr std::int64_t kPerTransaction = 100000;
  // 250000 players take three transactions: two of 100000 and one of 50000.
  for (std::int64_t begin = 0; begin < players; begin += kPerTransaction) {
    db.Exec("BEGIN");
    for (std::int64_t i = begin; i < std::min(players, begin + kPerTransaction); ++i) {
      // Each player gets a number of their own, shared by the record and both period rows, as if
      // saved once.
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
  // Brings the counter up to the last row's version, so a store opened afterwards numbers its
  // saves above the seeded ones.
  db.Prepare("UPDATE meta SET value=?1 WHERE name='seq'").Bind(1, seq).Run();
}

}  // namespace cloud
