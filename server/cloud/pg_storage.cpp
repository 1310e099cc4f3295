#include "cloud/pg_storage.h"

#include <algorithm>
#include <cassert>

#include "cloud/account_name.h"
#include "cloud/gain_allowance.h"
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
// its folder: the secrets, and the push store's tables.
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
};
static_assert(std::size(kMigrations) == PgStorage::kSchemaVersion);

// The lock every starting process takes to migrate, so only one of them changes the schema.
constexpr std::int64_t kMigrationLock = 0x62726576616e7461;  // "brevanta"

int ReadVersion(PgConnection& db) {
  if (db.Exec("SELECT to_regclass('meta') IS NULL").Text(0, 0) == "t") return 0;
  const PgResult version = db.Exec("SELECT value FROM meta WHERE name = $1", {"schema"});
  return version.empty() ? 0 : static_cast<int>(version.Int(0, 0));
}

void Migrate(PgConnection& db) {
  internal::InTransaction(db, [](PgConnection& c) {
    c.Exec("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
    int version = ReadVersion(c);
    if (version > PgStorage::kSchemaVersion) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this program's " + std::to_string(PgStorage::kSchemaVersion));
    }
    for (; version < PgStorage::kSchemaVersion; ++version) {
      c.Exec(kMigrations[version]);
      if (version + 1 == 2) {
        // Accounts made before names had a key get theirs.
        const PgResult rows = c.Exec("SELECT user_id, name FROM accounts WHERE name_key = $1", {""});
        for (int i = 0; i < rows.rows(); ++i) {
          c.Exec("UPDATE accounts SET name_key = $1 WHERE user_id = $2",
                 {AccountNameKey(rows.Text(i, 1)), rows.Text(i, 0)});
        }
      }
      c.Exec(
          "INSERT INTO meta(name, value) VALUES($1, $2) ON CONFLICT (name) DO UPDATE SET value = "
          "excluded.value",
          {"schema", static_cast<std::int64_t>(version + 1)});
    }
  });
}

std::optional<Account> ReadAccount(const PgResult& r) {
  if (r.empty()) return std::nullopt;
  return Account{r.Text(0, 0), r.Text(0, 1), r.Bytes(0, 2), r.Bytes(0, 3), static_cast<int>(r.Int(0, 4))};
}

}  // namespace

PgStorage::PgStorage(std::unique_ptr<PgPool> pool) : pool_(std::move(pool)) {}
PgStorage::~PgStorage() = default;

std::unique_ptr<PgStorage> PgStorage::Open(const std::string& url, const PgOptions& options,
                                           std::string& error) {
  try {
    auto pool = std::make_unique<PgPool>(url, std::max<std::size_t>(1, options.connections));
    {
      PgPool::Lease db = pool->Take();
      Migrate(*db);
    }
    return std::unique_ptr<PgStorage>(new PgStorage(std::move(pool)));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

int PgStorage::SchemaVersion() {
  PgPool::Lease db = pool_->Take();
  return ReadVersion(*db);
}

std::string PgStorage::Secret(std::string_view name, std::string_view fresh) {
  PgPool::Lease db = pool_->Take();
  db->Exec("INSERT INTO secrets(name, value) VALUES($1, $2) ON CONFLICT (name) DO NOTHING",
           {name, PgParam::Bytes(fresh)});
  const PgResult r = db->Exec("SELECT value FROM secrets WHERE name = $1", {name});
  if (r.empty()) throw std::runtime_error("the secret " + std::string(name) + " vanished");
  return r.Bytes(0, 0);
}

void PgStorage::CreateIdentity(std::string_view identityId, std::int64_t now) {
  PgPool::Lease db = pool_->Take();
  db->Exec("INSERT INTO identities(id, user_id, created) VALUES($1, NULL, $2)", {identityId, now});
}

std::optional<std::string> PgStorage::IdentityBinding(std::string_view identityId) {
  PgPool::Lease db = pool_->Take();
  const PgResult r = db->Exec("SELECT user_id FROM identities WHERE id = $1", {identityId});
  if (r.empty()) return std::nullopt;
  return r.IsNull(0, 0) ? std::string() : r.Text(0, 0);
}

bool PgStorage::BindIdentity(std::string_view identityId, std::string_view userId) {
  PgPool::Lease db = pool_->Take();
  return db->Exec("UPDATE identities SET user_id = $1 WHERE id = $2", {userId, identityId}).Changes() == 1;
}

bool PgStorage::UnbindIdentity(std::string_view identityId) {
  PgPool::Lease db = pool_->Take();
  return db->Exec("UPDATE identities SET user_id = NULL WHERE id = $1", {identityId}).Changes() == 1;
}

bool PgStorage::CreateAccount(const Account& account) {
  const std::string key = AccountNameKey(account.name);
  PgPool::Lease db = pool_->Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    // Names that differ only by case share a key, which is not unique (accounts made before keys may
    // share one): creations of one key from any process take turns.
    c.Exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {key});
    if (!c.Exec("SELECT 1 FROM accounts WHERE name_key = $1 OR name = $2 LIMIT 1", {key, account.name})
             .empty())
      return false;
    return c.Exec(
                "INSERT INTO accounts(user_id, name, salt, hash, iterations, name_key) VALUES($1, $2, $3, "
                "$4, "
                "$5, $6) ON CONFLICT DO NOTHING",
                {account.user_id, account.name, PgParam::Bytes(account.password_salt),
                 PgParam::Bytes(account.password_hash), std::int64_t{account.password_iterations}, key})
               .Changes() == 1;
  });
}

std::optional<Account> PgStorage::AccountByName(std::string_view name) {
  PgPool::Lease db = pool_->Take();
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

LoginAttempt PgStorage::BeginLogin(std::string_view userId, std::int64_t now, const LoginDelays& delays) {
  PgPool::Lease db = pool_->Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    c.Exec(
        "INSERT INTO login_failures(user_id, failures, next_attempt) VALUES($1, 0, 0) ON CONFLICT (user_id) "
        "DO "
        "NOTHING",
        {userId});
    const PgResult r =
        c.Exec("SELECT failures, next_attempt FROM login_failures WHERE user_id = $1 FOR UPDATE", {userId});
    std::int64_t failures = r.Int(0, 0);
    const std::int64_t next = r.Int(0, 1);
    if (now < next) return LoginAttempt{false, next - now};
    ++failures;
    const std::int64_t beyond = failures - delays.free_failures;
    const std::int64_t wait =
        beyond <= 0 ? 0
                    : (beyond > 20 ? delays.max_delay_s
                                   : std::min(delays.max_delay_s, std::int64_t{1} << (beyond - 1)));
    c.Exec("UPDATE login_failures SET failures = $2, next_attempt = $3 WHERE user_id = $1",
           {userId, failures, now + wait});
    return LoginAttempt{true, 0};
  });
}

void PgStorage::ForgetLoginFailures(std::string_view userId) {
  PgPool::Lease db = pool_->Take();
  db->Exec("DELETE FROM login_failures WHERE user_id = $1", {userId});
}

void PgStorage::RevokeToken(std::string_view digest, std::int64_t expires, std::int64_t now) {
  PgPool::Lease db = pool_->Take();
  internal::InTransaction(*db, [&](PgConnection& c) {
    c.Exec("INSERT INTO revoked_tokens(digest, expires) VALUES($1, $2) ON CONFLICT (digest) DO NOTHING",
           {PgParam::Bytes(digest), expires});
    // A token past its time is refused anyway, so its revocation need not be kept.
    c.Exec("DELETE FROM revoked_tokens WHERE expires <= $1", {now});
  });
}

bool PgStorage::IsTokenRevoked(std::string_view digest) {
  PgPool::Lease db = pool_->Take();
  return !db->Exec("SELECT 1 FROM revoked_tokens WHERE digest = $1", {PgParam::Bytes(digest)}).empty();
}

std::optional<Account> PgStorage::AccountById(std::string_view userId) {
  PgPool::Lease db = pool_->Take();
  return ReadAccount(
      db->Exec("SELECT user_id, name, salt, hash, iterations FROM accounts WHERE user_id = $1", {userId}));
}

void PgStorage::CreateDeviceLogin(std::string_view id, std::string_view userId, std::string_view secretHash,
                                  std::int64_t now) {
  PgPool::Lease db = pool_->Take();
  db->Exec("INSERT INTO device_logins(id, user_id, secret_hash, created) VALUES($1, $2, $3, $4)",
           {id, userId, PgParam::Bytes(secretHash), now});
}

std::optional<DeviceLogin> PgStorage::DeviceLoginById(std::string_view id) {
  PgPool::Lease db = pool_->Take();
  const PgResult r = db->Exec("SELECT user_id, secret_hash FROM device_logins WHERE id = $1", {id});
  if (r.empty()) return std::nullopt;
  return DeviceLogin{r.Text(0, 0), r.Bytes(0, 1)};
}

bool PgStorage::RevokeDeviceLogin(std::string_view id) {
  PgPool::Lease db = pool_->Take();
  return db->Exec("DELETE FROM device_logins WHERE id = $1", {id}).Changes() == 1;
}

std::optional<std::string> PgStorage::RecordData(std::string_view userId) {
  PgPool::Lease db = pool_->Take();
  const PgResult r = db->Exec("SELECT data FROM records WHERE user_id = $1", {userId});
  if (r.empty()) return std::nullopt;
  return r.Text(0, 0);
}

SaveOutcome PgStorage::SaveScore(const ScoreSave& save, const GainBounds* bounds) {
  PgPool::Lease db = pool_->Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    // The record's row is held until the commit, so another process's save of the same player waits
    // and then reads what this one wrote: the allowance and the period sums stay one history.
    const PgResult found = c.Exec(
        "SELECT uid, score, allowance_at, minute_allowance, rise_allowance, day_allowance FROM records WHERE "
        "user_id = $1 FOR UPDATE",
        {save.user_id});
    std::optional<StoredGains> stored;
    std::int64_t uid = 0;
    if (!found.empty()) {
      uid = found.Int(0, 0);
      stored = StoredGains{found.Int(0, 1), GainAllowance{found.Int(0, 3), found.Int(0, 4), found.Int(0, 5)},
                           found.Int(0, 2)};
    }
    GainAllowance left;
    if (bounds) {
      const std::optional<GainAllowance> allowed = AllowSave(stored, save, *bounds);
      if (!allowed) return SaveOutcome::GainTooLarge;
      left = *allowed;
    }
    const std::int64_t seq = c.Exec("SELECT nextval('save_seq')").Int(0, 0);
    if (stored) {
      // The score's time only moves when the score does, so a save for another cause keeps the
      // player's place among equal scores.
      c.Exec(
          "UPDATE records SET score_seq = CASE WHEN score = $1 THEN score_seq ELSE $2 END, score = $1, data "
          "= $3, "
          "version = $2, allowance_at = $5, minute_allowance = $6, day_allowance = $7, rise_allowance = $8 "
          "WHERE uid = $4",
          {std::int64_t{save.score}, seq, save.data, uid, save.at, left.minute, left.day, left.rise});
    } else {
      const PgResult made = c.Exec(
          "INSERT INTO records(user_id, score, score_seq, data, version, allowance_at, minute_allowance, "
          "day_allowance, rise_allowance) VALUES($1, $2, $3, $4, $3, $5, $6, $7, $8) ON CONFLICT (user_id) "
          "DO "
          "NOTHING RETURNING uid",
          {save.user_id, std::int64_t{save.score}, seq, save.data, save.at, left.minute, left.day,
           left.rise});
      // Another process made the record first: run again, as a save of an existing record.
      if (made.empty()) throw PgError("the record was made meanwhile", "23505");
      uid = made.Int(0, 0);
    }
    if (save.period_delta > 0) {
      for (const std::string* period : {&save.month, &save.week}) {
        c.Exec(
            "INSERT INTO period_scores(period, uid, total, total_seq, version) VALUES($1, $2, $3, $4, $4) ON "
            "CONFLICT (period, uid) DO UPDATE SET total = period_scores.total + excluded.total, total_seq = "
            "excluded.total_seq, version = excluded.version",
            {*period, uid, std::int64_t{save.period_delta}, seq});
      }
    }
    return SaveOutcome::Saved;
  });
}

Listing PgStorage::List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
                        std::string_view requesterId) {
  assert(first >= 0 && count >= 0);
  PgPool::Lease db = pool_->Take();
  auto rows = std::make_shared<std::vector<RankedRow>>();
  Listing listing;
  const bool allTime = board.board == Board::AllTime;
  if (count > 0) {
    const PgResult r =
        allTime ? db->Exec(
                      "SELECT user_id, score, data FROM records ORDER BY score DESC, score_seq, uid LIMIT $1 "
                      "OFFSET $2",
                      {count, first})
                : db->Exec(
                      "SELECT r.user_id, p.total, r.data FROM period_scores p JOIN records r ON r.uid = "
                      "p.uid WHERE "
                      "p.period = $1 ORDER BY p.total DESC, p.total_seq, p.uid LIMIT $2 OFFSET $3",
                      {board.period, count, first});
    rows->reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
      rows->push_back(RankedRow{r.Text(i, 0), first + i + 1, r.Int(i, 1), r.Text(i, 2)});
  }
  listing.rows = std::move(rows);
  if (!requesterId.empty()) {
    // The rows before the requester's, counted on the board's index: every better total, then the equal
    // ones reached earlier.
    const PgResult rank =
        allTime
            ? db->Exec(
                  "SELECT 1 + (SELECT count(*) FROM records o WHERE o.score > m.score) + (SELECT count(*) "
                  "FROM "
                  "records o WHERE o.score = m.score AND (o.score_seq, o.uid) < (m.score_seq, m.uid)) FROM "
                  "records m WHERE m.user_id = $1",
                  {requesterId})
            : db->Exec(
                  "SELECT 1 + (SELECT count(*) FROM period_scores o WHERE o.period = m.period AND o.total > "
                  "m.total) + (SELECT count(*) FROM period_scores o WHERE o.period = m.period AND o.total = "
                  "m.total AND (o.total_seq, o.uid) < (m.total_seq, m.uid)) FROM period_scores m JOIN "
                  "records r "
                  "ON r.uid = m.uid WHERE r.user_id = $1 AND m.period = $2",
                  {requesterId, board.period});
    if (!rank.empty())
      listing.requester_rank = static_cast<std::int32_t>(std::min<std::int64_t>(rank.Int(0, 0), INT32_MAX));
  }
  return listing;
}

}  // namespace cloud
