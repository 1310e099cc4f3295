/*
 * Keeps identities, accounts, logins, friends, app requests, share posts and score records in
 * PostgreSQL, and answers ranked listings from boards held in memory. Open must come first: it
 * brings the schema up to date under a database-wide lock and, when boards are wanted, loads the
 * all-time board. After that a call borrows a pooled connection, and statements that must hold
 * together share one transaction. Saves stamp the rows they write with their transaction id, and a
 * listing first reads the rows stamped since the last catch-up, so it also sees what other
 * processes saved. Row locks, advisory locks and conflict clauses settle races between processes,
 * while the mutexes here order only the threads of this one.
 */
#include "cloud/pg_storage.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <limits>
#include <map>

#include "cloud/account_name.h"
#include "cloud/gain_allowance.h"
#include "cloud/internal/boards.h"
#include "cloud/internal/pg_db.h"

namespace cloud {

using internal::PgConnection;
using internal::PgError;
using internal::PgParam;
using internal::PgPool;
using internal::PgResult;

namespace {

// Migration i takes the schema from version i to i + 1, step for step with the embedded store's. Never
// edit a released step; add the next. The first also holds what the embedded store keeps in files of
// its folder: the secrets, and the push store's tables. A row's version here is the id of the
// transaction that last wrote it (the embedded store's is its save counter): what the boards' catch-up
// reads by.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE meta(name TEXT PRIMARY KEY, value BIGINT NOT NULL);
CREATE SEQUENCE save_seq;
CREATE TABLE identities(
  id TEXT PRIMARY KEY,
  user_id TEXT,
  created BIGINT NOT NULL
);
CREATE TABLE accounts(
  user_id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  salt BYTEA NOT NULL,
  hash BYTEA NOT NULL,
  iterations INTEGER NOT NULL
);
CREATE TABLE records(
  uid BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL UNIQUE,
  score BIGINT NOT NULL,
  score_seq BIGINT NOT NULL,
  data TEXT NOT NULL,
  version BIGINT NOT NULL
);
CREATE INDEX records_by_rank ON records(score DESC, score_seq, uid);
CREATE INDEX records_by_version ON records(version);
CREATE TABLE period_scores(
  period TEXT NOT NULL,
  uid BIGINT NOT NULL REFERENCES records(uid),
  total BIGINT NOT NULL,
  total_seq BIGINT NOT NULL,
  version BIGINT NOT NULL,
  PRIMARY KEY(period, uid)
);
CREATE INDEX period_scores_by_rank ON period_scores(period, total DESC, total_seq, uid);
CREATE INDEX period_scores_by_version ON period_scores(version);
CREATE TABLE secrets(name TEXT PRIMARY KEY, value BYTEA NOT NULL);
INSERT INTO meta(name, value) VALUES('push_latest', 0);
CREATE TABLE push_registrations(
  token_hash BYTEA PRIMARY KEY,
  acknowledged BIGINT NOT NULL,
  created BIGINT NOT NULL,
  last_used BIGINT NOT NULL
);
CREATE INDEX push_registrations_by_use ON push_registrations(last_used);
CREATE TABLE push_messages(
  id BIGINT PRIMARY KEY,
  sender TEXT NOT NULL,
  text TEXT NOT NULL,
  sent BIGINT NOT NULL
);
CREATE INDEX push_messages_by_time ON push_messages(sent);
)sql",
    // Names that differ only by case are one account, a player's XP allowance, failed logins per
    // account, and access tokens ended by a logout.
    R"sql(
ALTER TABLE accounts ADD COLUMN name_key TEXT NOT NULL DEFAULT '';
CREATE INDEX accounts_by_name_key ON accounts(name_key);
ALTER TABLE records ADD COLUMN allowance_at BIGINT NOT NULL DEFAULT 0;
ALTER TABLE records ADD COLUMN minute_allowance BIGINT NOT NULL DEFAULT 0;
ALTER TABLE records ADD COLUMN day_allowance BIGINT NOT NULL DEFAULT 0;
ALTER TABLE records ADD COLUMN rise_allowance BIGINT NOT NULL DEFAULT 0;
CREATE TABLE login_failures(
  user_id TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  next_attempt BIGINT NOT NULL
);
CREATE TABLE revoked_tokens(
  digest BYTEA PRIMARY KEY,
  expires BIGINT NOT NULL
);
CREATE INDEX revoked_tokens_by_expiry ON revoked_tokens(expires);
)sql",
    // Long-lived logins that devices keep: the id and a hash of the secret only.
    R"sql(
CREATE TABLE device_logins(
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  secret_hash BYTEA NOT NULL,
  created BIGINT NOT NULL
);
)sql",
    // The stand-in network's friends (a row each way), app requests with a copy per recipient, and
    // share posts.
    R"sql(
CREATE TABLE friends(
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  friend_id TEXT NOT NULL REFERENCES accounts(user_id),
  since BIGINT NOT NULL,
  PRIMARY KEY(user_id, friend_id)
);
CREATE TABLE app_requests(
  id TEXT PRIMARY KEY,
  sender_id TEXT NOT NULL REFERENCES accounts(user_id),
  message TEXT NOT NULL,
  data TEXT NOT NULL,
  title TEXT NOT NULL,
  created BIGINT NOT NULL
);
CREATE TABLE app_request_recipients(
  request_id TEXT NOT NULL REFERENCES app_requests(id),
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  PRIMARY KEY(request_id, user_id)
);
CREATE INDEX app_request_recipients_by_user ON app_request_recipients(user_id);
CREATE TABLE share_posts(
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  link TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  picture TEXT NOT NULL,
  created BIGINT NOT NULL
);
CREATE INDEX share_posts_by_user ON share_posts(user_id, created);
)sql",
};
// Migrate indexes the steps by schema version, so a step added without raising kSchemaVersion, or
// the reverse, must fail to build rather than skip a step or read past the array.
static_assert(std::size(kMigrations) == PgStorage::kSchemaVersion);

// The lock every starting process takes to migrate, so only one of them changes the schema.
constexpr std::int64_t kMigrationLock = 0x62726576616e7461;  // "brevanta"

// Version 0 stands both for a database with no meta table and for one whose meta table has no
// schema row. The table is looked up first because selecting from a missing one is an error, which
// would also spoil the transaction Migrate runs this in.
int ReadVersion(PgConnection& db) {
  if (db.Exec("SELECT to_regclass('meta') IS NULL").Text(0, 0) == "t") return 0;
  const PgResult version = db.Exec("SELECT value FROM meta WHERE name = $1", {"schema"});
  return version.empty() ? 0 : static_cast<int>(version.Int(0, 0));
}

// Runs the steps the database lacks, in order and in one transaction, so a failing step does not
// leave the schema half changed. A database at version 1 runs the steps at indexes 1, 2 and 3,
// recording 2, 3 and 4 as it goes; one already at 4 runs none.
void Migrate(PgConnection& db) {
  internal::InTransaction(db, [](PgConnection& c) {
    // Taken before the version is read, so a process that had to wait decides by what the one
    // before it left behind. PostgreSQL releases the lock when the transaction ends, on failure
    // too.
    c.Exec("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
    int version = ReadVersion(c);
    // A newer schema may have changed in ways this program does not know, so it refuses to start
    // on one instead of writing to it.
    if (version > PgStorage::kSchemaVersion) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this program's " + std::to_string(PgStorage::kSchemaVersion));
    }
    for (; version < PgStorage::kSchemaVersion; ++version) {
      // A step is several statements in one string, which PostgreSQL does not accept together with
      // bound parameters.
      c.Exec(kMigrations[version]);
      // The step at index 1 only adds name_key with an empty default. The real keys come from
      // AccountNameKey, which SQL cannot call, so they are filled in here, in the same transaction
      // as the new column. On a new database there are no accounts yet and the loop does nothing.
      if (version + 1 == 2) {
        // Accounts made before names had a key get theirs.
        const PgResult rows = c.Exec("SELECT user_id, name FROM accounts WHERE name_key = $1", {""});
        for (int i = 0; i < rows.rows(); ++i) {
          c.Exec("UPDATE accounts SET name_key = $1 WHERE user_id = $2",
                 {AccountNameKey(rows.Text(i, 1)), rows.Text(i, 0)});
        }
      }
      // The first step creates meta without a schema row, so the version has to be inserted once
      // and updated from then on.
      c.Exec(
          "INSERT INTO meta(name, value) VALUES($1, $2) ON CONFLICT (name) DO UPDATE SET value = "
          "excluded.value",
          {"schema", static_cast<std::int64_t>(version + 1)});
    }
  });
}

// Reads by position, so each query passed here must select user_id, name, salt, hash, iterations
// in that order. No row gives nullopt; of several, the first is used.
std::optional<Account> ReadAccount(const PgResult& r) {
  if (r.empty()) return std::nullopt;
  return Account{r.Text(0, 0), r.Text(0, 1), r.Bytes(0, 2), r.Bytes(0, 3), static_cast<int>(r.Int(0, 4))};
}

}  // namespace

// What the storage's calls share: the connections, the boards in memory, and the bookkeeping that
// lets concurrent listings share one refresh of them.
struct PgStorage::Impl {
  Impl(const std::string& url, std::size_t connections, std::int32_t topRows)
      : pool(url, connections), boards(topRows) {}

  static std::uint32_t ToUid(std::int64_t uid);
  // Fills `changes` with the rows stamped at or after caughtUpTo and sets `xmin` to where the next
  // read may start. It leaves caughtUpTo alone, since the changes are not on the boards yet.
  void ReadChanges(PgConnection& c, internal::BoardChanges& changes, std::int64_t& xmin);
  // Brings the boards up to every commit made before this call, by any process.
  void CatchUp(PgConnection& c);

  PgPool pool;
  // A copy of what the tables hold: saves go to the database only and reach the boards through
  // CatchUp.
  internal::Boards boards;
  // The catch-ups' turns: at most one runs; one that began after a listing arrived serves it.
  std::mutex turnMutex;
  // Signalled at the end of a turn whether it succeeded or failed, so waiters must check the
  // counters again.
  std::condition_variable turnDone;
  // Guarded by turnMutex, as are the two counters below. `started` numbers the turns; `finished`
  // is the last one that succeeded, so it stays behind after a failure until a later turn makes up
  // for it.
  bool running = false;
  std::int64_t started = 0;
  std::int64_t finished = 0;
  // The xmin of the snapshot the boards last caught up from (under the boards' catching-up turn).
  std::int64_t caughtUpTo = 0;
};

PgStorage::PgStorage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
PgStorage::~PgStorage() = default;

PgPool& PgStorage::pool() {
  return impl_->pool;
}

// Makes a storage that is ready for use, or returns nullptr with the reason in `error`; exceptions
// from connecting, migrating or loading the board do not reach the caller.
std::unique_ptr<PgStorage> PgStorage::Open(const std::string& url, const PgOptions& options,
                                           std::string& error) {
  try {
    // A setting of 0 connections still gives one, which the migration just below already needs.
    auto impl = std::make_unique<Impl>(url, std::max<std::size_t>(1, options.connections), options.top_rows);
    PgPool::Lease db = impl->pool.Take();
    Migrate(*db);
    // When this is skipped caughtUpTo stays 0, so the first catch-up would read every record and
    // period total.
    if (options.boards) {
      // Every record onto the all-time board, from one snapshot whose xmin the catch-ups start from.
      std::lock_guard catching(impl->boards.catchUpMutex());
      // The isolation level has to be set before the transaction's first query. With the default
      // level each statement would see its own snapshot, and a save committed between the two
      // reads could fall outside both the loaded rows and the next catch-up.
      internal::InTransaction(*db, [&](PgConnection& t) {
        t.Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        // The 64-bit transaction id, which goes through text to become a bigint. It is the same
        // kind of number SaveScore writes into version, so the two can be compared.
        impl->caughtUpTo = t.Exec("SELECT pg_snapshot_xmin(pg_current_snapshot())::text::bigint").Int(0, 0);
        const PgResult r = t.Exec("SELECT uid, score, score_seq FROM records");
        std::vector<internal::BoardRow> rows;
        rows.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i)
          rows.push_back({Impl::ToUid(r.Int(i, 0)), r.Int(i, 1), r.Int(i, 2)});
        // Only all-time scores are loaded here; a period's totals are read by the loader that List
        // hands to the boards.
        impl->boards.LoadAllTime(rows);
      });
    }
    return std::unique_ptr<PgStorage>(new PgStorage(std::move(impl)));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

int PgStorage::SchemaVersion() {
  PgPool::Lease db = impl_->pool.Take();
  return ReadVersion(*db);
}

// Returns the one value all processes share under this name, storing `fresh` if there is none yet.
// If two processes start together with different fresh values, the insert that loses does nothing
// and both read back the winner's, so a caller must use the result and not what it passed in.
std::string PgStorage::Secret(std::string_view name, std::string_view fresh) {
  PgPool::Lease db = impl_->pool.Take();
  db->Exec("INSERT INTO secrets(name, value) VALUES($1, $2) ON CONFLICT (name) DO NOTHING",
           {name, PgParam::Bytes(fresh)});
  const PgResult r = db->Exec("SELECT value FROM secrets WHERE name = $1", {name});
  if (r.empty()) throw std::runtime_error("the secret " + std::string(name) + " vanished");
  return r.Bytes(0, 0);
}

void PgStorage::CreateIdentity(std::string_view identityId, std::int64_t now) {
  PgPool::Lease db = impl_->pool.Take();
  db->Exec("INSERT INTO identities(id, user_id, created) VALUES($1, NULL, $2)", {identityId, now});
}

// Three answers: nullopt for an unknown identity, an empty string for one bound to no account, and
// otherwise the user id. Callers have to tell the first two apart.
std::optional<std::string> PgStorage::IdentityBinding(std::string_view identityId) {
  PgPool::Lease db = impl_->pool.Take();
  const PgResult r = db->Exec("SELECT user_id FROM identities WHERE id = $1", {identityId});
  if (r.empty()) return std::nullopt;
  return r.IsNull(0, 0) ? std::string() : r.Text(0, 0);
}

// Replaces an earlier binding without asking. False means the identity does not exist; the schema
// has no reference from here to accounts, so a user id without an account is not refused.
bool PgStorage::BindIdentity(std::string_view identityId, std::string_view userId) {
  PgPool::Lease db = impl_->pool.Take();
  return db->Exec("UPDATE identities SET user_id = $1 WHERE id = $2", {userId, identityId}).Changes() == 1;
}

// True also for an identity that was not bound, because the update counts the rows it matched, not
// the values it changed.
bool PgStorage::UnbindIdentity(std::string_view identityId) {
  PgPool::Lease db = impl_->pool.Take();
  return db->Exec("UPDATE identities SET user_id = NULL WHERE id = $1", {identityId}).Changes() == 1;
}

// Returns false when the name, a name with the same key, or the user id is taken.
bool PgStorage::CreateAccount(const Account& account) {
  const std::string key = AccountNameKey(account.name);
  PgPool::Lease db = impl_->pool.Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    // Names that differ only by case share a key, which is not unique (accounts made before keys may
    // share one): creations of one key from any process take turns.
    c.Exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {key});
    // Must come after the lock: a check made before it could miss an account another process is
    // just creating under the same key.
    if (!c.Exec("SELECT 1 FROM accounts WHERE name_key = $1 OR name = $2 LIMIT 1", {key, account.name})
             .empty())
      return false;
    // The conflict clause names no column, so it covers both the unique name and the user id; a
    // clash on either inserts nothing and shows as zero changes.
    return c.Exec(
                "INSERT INTO accounts(user_id, name, salt, hash, iterations, name_key) VALUES($1, $2, $3, "
                "$4, "
                "$5, $6) ON CONFLICT DO NOTHING",
                {account.user_id, account.name, PgParam::Bytes(account.password_salt),
                 PgParam::Bytes(account.password_hash), std::int64_t{account.password_iterations}, key})
               .Changes() == 1;
  });
}

// An exact match wins over a match by key. With old accounts "Ann" and "ann", "ann" finds its own
// account, while "ANN" matches neither exactly and gets "Ann", since capitals sort first in byte
// order.
std::optional<Account> PgStorage::AccountByName(std::string_view name) {
  PgPool::Lease db = impl_->pool.Take();
  if (std::optional<Account> account = ReadAccount(
          db->Exec("SELECT user_id, name, salt, hash, iterations FROM accounts WHERE name = $1", {name})))
    return account;
  // Accounts made before names were keyed may share a key; the first name in byte order answers, as
  // in the embedded store.
  return ReadAccount(db->Exec(
      "SELECT user_id, name, salt, hash, iterations FROM accounts WHERE name_key = $1 ORDER BY name COLLATE "
      "\"C\" LIMIT 1",
      {AccountNameKey(name)}));
}

// Decides whether a login may be tried now and counts it as failed in advance, so parallel tries
// cannot all pass on the same count. ForgetLoginFailures wipes the count.
LoginAttempt PgStorage::BeginLogin(std::string_view userId, std::int64_t now, const LoginDelays& delays) {
  PgPool::Lease db = impl_->pool.Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    // FOR UPDATE can only lock a row that exists, so one is made first; attempts on the same user
    // then take turns from any process.
    c.Exec(
        "INSERT INTO login_failures(user_id, failures, next_attempt) VALUES($1, 0, 0) ON CONFLICT (user_id) "
        "DO "
        "NOTHING",
        {userId});
    const PgResult r =
        c.Exec("SELECT failures, next_attempt FROM login_failures WHERE user_id = $1 FOR UPDATE", {userId});
    std::int64_t failures = r.Int(0, 0);
    const std::int64_t next = r.Int(0, 1);
    // A refused attempt changes nothing, so asking too early does not lengthen the wait. The
    // second value is the time still to go.
    if (now < next) return LoginAttempt{false, next - now};
    ++failures;
    const std::int64_t beyond = failures - delays.free_failures;
    // The wait doubles with each failure beyond the free ones. With 5 free failures, the 6th sets
    // 1 second, the 7th 2 and the 8th 4, up to max_delay_s. Past 20 the maximum is used directly,
    // which keeps the shift within 64 bits however high the count grows.
    const std::int64_t wait =
        beyond <= 0 ? 0
                    : (beyond > 20 ? delays.max_delay_s
                                   : std::min(delays.max_delay_s, std::int64_t{1} << (beyond - 1)));
    c.Exec("UPDATE login_failures SET failures = $2, next_attempt = $3 WHERE user_id = $1",
           {userId, failures, now + wait});
    return LoginAttempt{true, 0};
  });
}

// Removing the row resets both the count and any wait still running; with no row there is nothing
// to do.
void PgStorage::ForgetLoginFailures(std::string_view userId) {
  PgPool::Lease db = impl_->pool.Take();
  db->Exec("DELETE FROM login_failures WHERE user_id = $1", {userId});
}

// Revoking a token twice keeps the first expiry. One that has already expired, say expires 100 at
// now 100, is inserted and removed again in the same transaction.
void PgStorage::RevokeToken(std::string_view digest, std::int64_t expires, std::int64_t now) {
  PgPool::Lease db = impl_->pool.Take();
  internal::InTransaction(*db, [&](PgConnection& c) {
    c.Exec("INSERT INTO revoked_tokens(digest, expires) VALUES($1, $2) ON CONFLICT (digest) DO NOTHING",
           {PgParam::Bytes(digest), expires});
    // A token past its time is refused anyway, so its revocation need not be kept.
    c.Exec("DELETE FROM revoked_tokens WHERE expires <= $1", {now});
  });
}

// Rows disappear once their expiry has passed, so false says nothing about an expired token;
// expiry has to be checked separately.
bool PgStorage::IsTokenRevoked(std::string_view digest) {
  PgPool::Lease db = impl_->pool.Take();
  return !db->Exec("SELECT 1 FROM revoked_tokens WHERE digest = $1", {PgParam::Bytes(digest)}).empty();
}

std::optional<Account> PgStorage::AccountById(std::string_view userId) {
  PgPool::Lease db = impl_->pool.Take();
  return ReadAccount(
      db->Exec("SELECT user_id, name, salt, hash, iterations FROM accounts WHERE user_id = $1", {userId}));
}

// The account must exist, as the table references it, and the id must be new; the database rejects
// the insert otherwise.
void PgStorage::CreateDeviceLogin(std::string_view id, std::string_view userId, std::string_view secretHash,
                                  std::int64_t now) {
  PgPool::Lease db = impl_->pool.Take();
  db->Exec("INSERT INTO device_logins(id, user_id, secret_hash, created) VALUES($1, $2, $3, $4)",
           {id, userId, PgParam::Bytes(secretHash), now});
}

// Finds the login by id alone and hands back the stored hash; comparing it with the presented
// secret is left to the caller.
std::optional<DeviceLogin> PgStorage::DeviceLoginById(std::string_view id) {
  PgPool::Lease db = impl_->pool.Take();
  const PgResult r = db->Exec("SELECT user_id, secret_hash FROM device_logins WHERE id = $1", {id});
  if (r.empty()) return std::nullopt;
  return DeviceLogin{r.Text(0, 0), r.Bytes(0, 1)};
}

// False when there was no such login, which includes one revoked earlier.
bool PgStorage::RevokeDeviceLogin(std::string_view id) {
  PgPool::Lease db = impl_->pool.Take();
  return db->Exec("DELETE FROM device_logins WHERE id = $1", {id}).Changes() == 1;
}

// Stores the friendship as one row each way, in one transaction, so neither side can see it
// without the other. Returns true if at least one row was new.
bool PgStorage::AddFriends(std::string_view userId, std::string_view otherId, std::int64_t now) {
  PgPool::Lease db = impl_->pool.Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    bool added = false;
    for (const auto& [from, to] : {std::pair{userId, otherId}, std::pair{otherId, userId}}) {
      // The insert stands before `|| added` so that it runs on both passes; the other way round, a
      // new first row would short-circuit the second insert and leave a one-way friendship.
      added =
          c.Exec("INSERT INTO friends(user_id, friend_id, since) VALUES($1, $2, $3) ON CONFLICT DO NOTHING",
                 {from, to, now})
                  .Changes() == 1 ||
          added;
    }
    return added;
  });
}

// Looking one way is enough, because AddFriends writes both rows together.
bool PgStorage::AreFriends(std::string_view userId, std::string_view otherId) {
  PgPool::Lease db = impl_->pool.Take();
  return !db->Exec("SELECT 1 FROM friends WHERE user_id = $1 AND friend_id = $2", {userId, otherId}).empty();
}

std::vector<Friend> PgStorage::Friends(std::string_view userId, std::int32_t limit) {
  PgPool::Lease db = impl_->pool.Take();
  // Byte order, as the embedded store sorts, whatever the database's collation.
  const PgResult r = db->Exec(
      "SELECT a.user_id, a.name FROM friends f JOIN accounts a ON a.user_id = f.friend_id WHERE f.user_id = "
      "$1 "
      "ORDER BY a.name_key COLLATE \"C\", a.name COLLATE \"C\", a.user_id COLLATE \"C\" LIMIT $2",
      {userId, limit});
  std::vector<Friend> friends;
  for (int i = 0; i < r.rows(); ++i) friends.push_back(Friend{r.Text(i, 0), r.Text(i, 1)});
  return friends;
}

void PgStorage::CreateAppRequest(const AppRequest& request, const std::vector<std::string>& recipients) {
  PgPool::Lease db = impl_->pool.Take();
  internal::InTransaction(*db, [&](PgConnection& c) {
    // The request goes in before its recipients, whose rows reference it.
    c.Exec(
        "INSERT INTO app_requests(id, sender_id, message, data, title, created) VALUES($1, $2, $3, $4, $5, "
        "$6)",
        {request.id, request.sender_id, request.message, request.data, request.title, request.created});
    // The request and recipient pair is the primary key, so a recipient listed twice makes the
    // insert fail, and the whole request with it.
    for (const std::string& recipient : recipients) {
      c.Exec("INSERT INTO app_request_recipients(request_id, user_id) VALUES($1, $2)",
             {request.id, recipient});
    }
  });
}

namespace {

// The columns of the two queries below: the request, its sender's name, for one recipient's copy.
AppRequest ReadAppRequest(const PgResult& r, int row) {
  // The positions must match the select lists of both queries; column 2 is the sender's name from
  // the joined account, not a column of the request.
  return AppRequest{r.Text(row, 0), r.Text(row, 1), r.Text(row, 2), r.Text(row, 3),
                    r.Text(row, 4), r.Text(row, 5), r.Int(row, 6)};
}

}  // namespace

// The join on recipients makes a request visible only to someone who still has a copy; for anyone
// else the answer is the same nullopt as for an unknown id.
std::optional<AppRequest> PgStorage::AppRequestFor(std::string_view requestId, std::string_view recipientId) {
  PgPool::Lease db = impl_->pool.Take();
  const PgResult r = db->Exec(
      "SELECT r.id, r.sender_id, a.name, r.message, r.data, r.title, r.created FROM app_requests r JOIN "
      "app_request_recipients t ON t.request_id = r.id JOIN accounts a ON a.user_id = r.sender_id WHERE r.id "
      "= $1 "
      "AND t.user_id = $2",
      {requestId, recipientId});
  if (r.empty()) return std::nullopt;
  return ReadAppRequest(r, 0);
}

bool PgStorage::DeleteAppRequestFor(std::string_view requestId, std::string_view recipientId) {
  PgPool::Lease db = impl_->pool.Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    // The copy goes first, since the request cannot be deleted while a recipient row references
    // it. With two recipients, the first call leaves the request for the other, and the second
    // call removes it as well.
    const bool found = c.Exec("DELETE FROM app_request_recipients WHERE request_id = $1 AND user_id = $2",
                              {requestId, recipientId})
                           .Changes() == 1;
    // The request itself goes with its last copy.
    c.Exec(
        "DELETE FROM app_requests WHERE id = $1 AND NOT EXISTS (SELECT 1 FROM app_request_recipients WHERE "
        "request_id = $1)",
        {requestId});
    return found;
  });
}

// Newest first. Requests created in the same second fall back to the id in byte order, so the
// limit cuts at the same place on every call.
std::vector<AppRequest> PgStorage::PendingAppRequests(std::string_view recipientId, std::int32_t limit) {
  PgPool::Lease db = impl_->pool.Take();
  const PgResult r = db->Exec(
      "SELECT r.id, r.sender_id, a.name, r.message, r.data, r.title, r.created FROM app_requests r JOIN "
      "app_request_recipients t ON t.request_id = r.id JOIN accounts a ON a.user_id = r.sender_id WHERE "
      "t.user_id "
      "= $1 ORDER BY r.created DESC, r.id COLLATE \"C\" LIMIT $2",
      {recipientId, limit});
  std::vector<AppRequest> requests;
  for (int i = 0; i < r.rows(); ++i) requests.push_back(ReadAppRequest(r, i));
  return requests;
}

void PgStorage::CreateSharePost(const SharePost& post) {
  PgPool::Lease db = impl_->pool.Take();
  db->Exec(
      "INSERT INTO share_posts(id, user_id, link, title, description, picture, created) VALUES($1, $2, $3, "
      "$4, $5, "
      "$6, $7)",
      {post.id, post.user_id, post.link, post.title, post.description, post.picture, post.created});
}

// Ordered like the pending requests: newest first, with the id deciding between equal times.
std::vector<SharePost> PgStorage::SharePosts(std::string_view userId, std::int32_t limit) {
  PgPool::Lease db = impl_->pool.Take();
  const PgResult r = db->Exec(
      "SELECT id, user_id, link, title, description, picture, created FROM share_posts WHERE user_id = $1 "
      "ORDER BY "
      "created DESC, id COLLATE \"C\" LIMIT $2",
      {userId, limit});
  std::vector<SharePost> posts;
  for (int i = 0; i < r.rows(); ++i) {
    posts.push_back(SharePost{r.Text(i, 0), r.Text(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4),
                              r.Text(i, 5), r.Int(i, 6)});
  }
  return posts;
}

// Nullopt means the player has no record yet, which is different from a record with empty data.
std::optional<std::string> PgStorage::RecordData(std::string_view userId) {
  PgPool::Lease db = impl_->pool.Take();
  const PgResult r = db->Exec("SELECT data FROM records WHERE user_id = $1", {userId});
  if (r.empty()) return std::nullopt;
  return r.Text(0, 0);
}

// Writes a player's record and adds the gain to the month and week totals in one transaction, so a
// reader never finds one without the other. Null `bounds` skips the gain check, and the allowances
// are then stored as a default-constructed GainAllowance, replacing the earlier ones.
SaveOutcome PgStorage::SaveScore(const ScoreSave& save, const GainBounds* bounds) {
  PgPool::Lease db = impl_->pool.Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    // The record's row is held until the commit, so another process's save of the same player waits
    // and then reads what this one wrote: the allowance and the period sums stay one history.
    const PgResult found = c.Exec(
        "SELECT uid, score, allowance_at, minute_allowance, rise_allowance, day_allowance FROM records WHERE "
        "user_id = $1 FOR UPDATE",
        {save.user_id});
    // Stays empty on a player's first save. FOR UPDATE had no row to lock then, which is why the
    // insert further down has to expect a rival.
    std::optional<StoredGains> stored;
    std::int64_t uid = 0;
    if (!found.empty()) {
      uid = found.Int(0, 0);
      // The select lists the allowances as minute, rise, day, while the statements below write
      // them as minute, day, rise. Positions and parameters have to be changed together, as all
      // three are plain integers and a swap would go unnoticed.
      stored = StoredGains{found.Int(0, 1), GainAllowance{found.Int(0, 3), found.Int(0, 4), found.Int(0, 5)},
                           found.Int(0, 2)};
    }
    GainAllowance left;
    if (bounds) {
      const std::optional<GainAllowance> allowed = AllowSave(stored, save, *bounds);
      // Nothing has been written at this point, so a refused save leaves the record, its allowance
      // and the period totals as they were.
      if (!allowed) return SaveOutcome::GainTooLarge;
      left = *allowed;
    }
    // Orders saves across processes and breaks ties between equal scores, the lower number ranking
    // first in the index. A sequence does not give numbers back on rollback, so gaps are normal
    // and only the order counts.
    const std::int64_t seq = c.Exec("SELECT nextval('save_seq')").Int(0, 0);
    // SQL evaluates the whole SET list against the old row, so the CASE compares with the previous
    // score even though score is assigned too. A record with score 500 and score_seq 10 keeps 10
    // when saved again at 500 with seq 12, and takes 12 when saved at 510.
    if (stored) {
      // The score's time only moves when the score does, so a save for another cause keeps the
      // player's place among equal scores.
      c.Exec(
          "UPDATE records SET score_seq = CASE WHEN score = $1 THEN score_seq ELSE $2 END, score = $1, data "
          "= $3, "
          "version = pg_current_xact_id()::text::bigint, allowance_at = $5, minute_allowance = $6, "
          "day_allowance = $7, rise_allowance = $8 WHERE uid = $4",
          {std::int64_t{save.score}, seq, save.data, uid, save.at, left.minute, left.day, left.rise});
    } else {
      // If another process is inserting the same player, this waits for it to finish and, once
      // that has committed, returns no row instead of failing.
      const PgResult made = c.Exec(
          "INSERT INTO records(user_id, score, score_seq, data, version, allowance_at, minute_allowance, "
          "day_allowance, rise_allowance) VALUES($1, $2, $3, $4, pg_current_xact_id()::text::bigint, $5, $6, "
          "$7, $8) ON CONFLICT (user_id) DO NOTHING RETURNING uid",
          {save.user_id, std::int64_t{save.score}, seq, save.data, save.at, left.minute, left.day,
           left.rise});
      // Another process made the record first: run again, as a save of an existing record.
      if (made.empty()) throw PgError("the record was made meanwhile", "23505");
      uid = made.Int(0, 0);
    }
    // A save without a gain leaves the period rows alone, total_seq included, so it does not cost
    // the player their place among equal totals.
    if (save.period_delta > 0) {
      for (const std::string* period : {&save.month, &save.week}) {
        // The first gain in a period creates its row and later ones add to it: a total of 40 and a
        // delta of 15 give 55. The new version is what makes the next catch-up pick the row up.
        c.Exec(
            "INSERT INTO period_scores(period, uid, total, total_seq, version) VALUES($1, $2, $3, $4, "
            "pg_current_xact_id()::text::bigint) ON CONFLICT (period, uid) DO UPDATE SET total = "
            "period_scores.total + excluded.total, total_seq = excluded.total_seq, version = "
            "excluded.version",
            {*period, uid, std::int64_t{save.period_delta}, seq});
      }
    }
    return SaveOutcome::Saved;
  });
}

// The boards hold uids in 32 bits while the column has 64. Without the check 4294967296 would wrap
// to 0 and a score could land on the wrong player.
std::uint32_t PgStorage::Impl::ToUid(std::int64_t uid) {
  if (uid <= 0 || uid > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("record id out of range");
  return static_cast<std::uint32_t>(uid);
}

// One snapshot for the reads: every transaction below its xmin is over (its rows are in the snapshot);
// those at or above it may commit later, so the next catch-up reads their rows again from there.
void PgStorage::Impl::ReadChanges(PgConnection& c, internal::BoardChanges& changes, std::int64_t& xmin) {
  internal::InTransaction(c, [&](PgConnection& t) {
    // Must be the first statement, so that the xmin and both selects come from one snapshot.
    t.Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    xmin = t.Exec("SELECT pg_snapshot_xmin(pg_current_snapshot())::text::bigint").Int(0, 0);
    // Suppose transaction 105 is still open while 107 has committed: xmin is 105, this read brings
    // 107's rows, and the next one starts at 105 and brings them again along with 105's. Rows
    // therefore repeat, which is why they carry whole scores and totals, never differences. A
    // long-running transaction holds xmin back and makes every catch-up read more.
    const PgResult records =
        t.Exec("SELECT uid, score, score_seq FROM records WHERE version >= $1", {caughtUpTo});
    for (int i = 0; i < records.rows(); ++i)
      changes.records.push_back({ToUid(records.Int(i, 0)), records.Int(i, 1), records.Int(i, 2)});
    const PgResult totals =
        t.Exec("SELECT period, uid, total, total_seq FROM period_scores WHERE version >= $1", {caughtUpTo});
    for (int i = 0; i < totals.rows(); ++i) {
      changes.totals.emplace_back(
          totals.Text(i, 0), internal::BoardRow{ToUid(totals.Int(i, 1)), totals.Int(i, 2), totals.Int(i, 3)});
    }
  });
}

// Returns once a turn that began after this call has succeeded. If turn 3 is running when a
// listing arrives, that listing needs turn 4: it waits for 3 to end, then either runs 4 itself or
// waits for whichever listing does. Every caller brings its own connection, so the one that runs
// needs nothing the waiters hold.
void PgStorage::Impl::CatchUp(PgConnection& c) {
  std::unique_lock lock(turnMutex);
  // Only a catch-up that begins after this listing arrived has seen every save acknowledged before it;
  // listings that arrive while one runs share the next.
  const std::int64_t needed = started + 1;
  while (finished < needed) {
    if (running) {
      turnDone.wait(lock);
      continue;
    }
    running = true;
    const std::int64_t turn = ++started;
    // Released during the database work, so that new listings can register for the next turn
    // meanwhile.
    lock.unlock();
    std::exception_ptr failure;
    try {
      // Covers the read, the apply and caughtUpTo together, so the boards and the point they have
      // reached move as one.
      std::lock_guard catching(boards.catchUpMutex());
      internal::BoardChanges changes;
      std::int64_t xmin = 0;
      ReadChanges(c, changes, xmin);
      boards.Apply(changes);
      // Moves only after Apply has succeeded, so the rows of a failed turn are read again, and
      // never backwards.
      caughtUpTo = std::max(caughtUpTo, xmin);
    } catch (...) {
      // Held back until `running` is cleared and the waiters are woken; letting it escape here
      // would leave every later listing waiting for good.
      failure = std::current_exception();
    }
    lock.lock();
    running = false;
    // A failed turn does not count as finished. Its own caller gets the exception, while the
    // waiters still see finished < needed and one of them starts a new turn.
    if (!failure) finished = turn;
    turnDone.notify_all();
    if (failure) std::rethrow_exception(failure);
  }
}

// Brings the boards up to date, then lets them choose the entries, giving them two callbacks for
// what only the database has: a period's totals and the players' data. Both use this call's
// connection, so they are valid only while it runs.
Listing PgStorage::List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
                        std::string_view requesterId) {
  // Checked only in builds with assertions on; callers have to keep both values from being
  // negative.
  assert(first >= 0 && count >= 0);
  PgPool::Lease db = impl_->pool.Take();
  impl_->CatchUp(*db);
  // Stays empty for an anonymous request and for a player who has never saved.
  std::optional<std::uint32_t> requester;
  if (!requesterId.empty()) {
    const PgResult found = db->Exec("SELECT uid FROM records WHERE user_id = $1", {requesterId});
    if (!found.empty()) requester = Impl::ToUid(found.Int(0, 0));
  }
  // Reads all totals of one period, however old, where a catch-up reads only the recent changes.
  const auto load = [&](const std::string& period) {
    const PgResult r =
        db->Exec("SELECT uid, total, total_seq FROM period_scores WHERE period = $1", {period});
    std::vector<internal::BoardRow> rows;
    rows.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) rows.push_back({Impl::ToUid(r.Int(i, 0)), r.Int(i, 1), r.Int(i, 2)});
    return rows;
  };
  // Turns a run of ranked keys into rows with the players' data, using one query for all of them.
  // `from` is the zero-based place of the first entry.
  const auto render = [&](const std::vector<internal::RankKey>& entries, std::int32_t from) {
    std::vector<RankedRow> rows;
    if (entries.empty()) return rows;
    // The uids go as one bound array (our own numbers, in PostgreSQL's array form).
    std::string uids = "{";
    // The size is above 1 once a number follows the brace, so the comma goes only between entries:
    // 7, 12 and 3 give {7,12,3}.
    for (const internal::RankKey& key : entries)
      uids += (uids.size() > 1 ? "," : "") + std::to_string(key.uid);
    uids += "}";
    const PgResult r =
        db->Exec("SELECT uid, user_id, data FROM records WHERE uid = ANY($1::bigint[])", {uids});
    // ANY returns rows in no particular order, so they are indexed by uid and then walked in rank
    // order.
    std::map<std::int64_t, int> byUid;
    for (int i = 0; i < r.rows(); ++i) byUid[r.Int(i, 0)] = i;
    rows.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto found = byUid.find(entries[i].uid);
      // A key without a record is left out, but the ranks after it do not close up, because they
      // come from the entry's position.
      if (found == byUid.end()) continue;
      // Ranks count from 1: with from 10 the first entry is 11th. The score is taken from the
      // board and not from the record, so it fits the rank even if the player has saved since, and
      // on a period board it is the period's total.
      rows.push_back(RankedRow{r.Text(found->second, 1), from + static_cast<std::int32_t>(i) + 1,
                               entries[i].score, r.Text(found->second, 2)});
    }
    return rows;
  };
  return impl_->boards.List(board, first, count, requester, load, render);
}

}  // namespace cloud
