/*
 * Moves a data folder's SQLite stores and key files into PostgreSQL. CopyFolderToPostgres first
 * loads the keys that exist, then opens and closes each store once so that both sides have their
 * current tables, and only then reads the folder through snapshots and writes through one
 * PostgreSQL transaction. CopyRows does the table work by turning a SELECT into batched INSERTs.
 * The column list, the SELECT and the list of kinds passed to it must agree in order and length,
 * since nothing checks them against each other. The sequences and the push counter are moved on
 * after the rows they must lie beyond, and the keys go in last.
 */
#include "cloud/store_copy.h"

#include <vector>

#include "cloud/internal/pg_db.h"
#include "cloud/internal/sqlite_db.h"
#include "cloud/pg_storage.h"
#include "cloud/push_token.h"
#include "cloud/signing_key.h"
#include "cloud/sqlite_push_store.h"
#include "cloud/sqlite_storage.h"

namespace cloud {

using internal::Db;
using internal::PgConnection;
using internal::PgParam;
using internal::Statement;

namespace {

// How a column of the embedded store reads into a bound value.
enum class Kind { Int, Text, NullableText, Bytes };

// Rows sent in one INSERT: few round trips, well under the protocol's 65535 parameters.
constexpr std::size_t kRowsPerInsert = 500;

// Copies what `select` reads (its columns in the order of `columns`) into `table`. The statement's text
// is made of this file's own table and column names and the placeholders' numbers; every value is bound.
std::int64_t CopyRows(Db& from, PgConnection& to, const char* select, const std::string& table,
                      const std::string& columns, const std::vector<Kind>& kinds) {
  // Values of the waiting rows lie flat, row after row, so their position alone decides which
  // placeholder each one fills; `pending` counts rows, not values.
  std::vector<PgParam> values;
  std::int64_t copied = 0;
  std::size_t pending = 0;
  const auto flush = [&] {
    // Nothing waits when the table is empty or its row count is a multiple of the batch size; an
    // INSERT with no rows after VALUES would be a syntax error.
    if (pending == 0) return;
    std::string sql = "INSERT INTO " + table + "(" + columns + ") VALUES ";
    for (std::size_t row = 0; row < pending; ++row) {
      sql += row ? ",(" : "(";
      for (std::size_t column = 0; column < kinds.size(); ++column) {
        // Placeholders count from 1 across the whole statement. With 3 columns, row 1 and column 2
        // give 1 * 3 + 2 + 1 = $6, so two rows read ($1,$2,$3),($4,$5,$6). The widest table here
        // has 10 columns, so a full batch binds 5000 values.
        sql += (column ? ",$" : "$") + std::to_string(row * kinds.size() + column + 1);
      }
      sql += ")";
    }
    to.Exec(sql, values);
    copied += static_cast<std::int64_t>(pending);
    // Both must start over together, because the next statement numbers its placeholders from $1
    // again.
    values.clear();
    pending = 0;
  };
  Statement rows = from.Prepare(select);
  while (rows.Step()) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const int column = static_cast<int>(i);
      switch (kinds[i]) {
        case Kind::Int:
          values.emplace_back(rows.Int(column));
          break;
        case Kind::Text:
          values.emplace_back(rows.Text(column));
          break;
        case Kind::NullableText:
          // NULL stays NULL instead of turning into an empty text, so an identity bound to no user
          // remains unbound.
          values.push_back(rows.IsNull(column) ? PgParam::Null() : PgParam(rows.Text(column)));
          break;
        case Kind::Bytes:
          values.push_back(PgParam::Bytes(rows.Blob(column)));
          break;
      }
    }
    // 1200 rows go out as 500, 500 and, by the call after the loop, 200.
    if (++pending == kRowsPerInsert) flush();
  }
  flush();
  return copied;
}

// Writes a key under its name, replacing a value already stored there instead of failing on the
// conflict. The value is bound as bytes, since a key need not be valid text.
void StoreSecret(PgConnection& to, const char* name, std::string_view value) {
  to.Exec(
      "INSERT INTO secrets(name, value) VALUES($1, $2) ON CONFLICT (name) DO UPDATE SET value = "
      "excluded.value",
      {name, PgParam::Bytes(value)});
}

}  // namespace

std::optional<CopyReport> CopyFolderToPostgres(const std::filesystem::path& dataDir, const std::string& url,
                                               std::string& error) {
  // With an error code, exists() answers false on a failure instead of throwing; these checks run
  // outside the try block below.
  std::error_code ec;
  if (!std::filesystem::exists(dataDir / "cloud.db", ec)) {
    error = dataDir.string() + " holds no database (cloud.db)";
    return std::nullopt;
  }
  // The keys are read (and checked to be the owner's only) before anything is written.
  std::optional<SigningKey> signingKey;
  // The key is loaded only when its file is there. A folder without one leaves `signingKey` empty,
  // and then no signing key is written to the target.
  if (std::filesystem::exists(dataDir / "signing.key", ec)) {
    signingKey = LoadOrCreateSigningKey(dataDir, error);
    if (!signingKey) return std::nullopt;
  }
  std::optional<std::string> operatorKey;
  if (std::filesystem::exists(dataDir / "operator.key", ec)) {
    operatorKey = LoadOrCreateOperatorKey(dataDir, error);
    if (!operatorKey) return std::nullopt;
  }
  // Opening the stores brings both schemas to this program's version, so the tables match column for
  // column.
  {
    // A folder with a signing key has been in service, so its database must already have tables.
    // The store is held only in this block and is closed before the file is opened again for
    // reading.
    std::unique_ptr<SqliteStorage> folder =
        SqliteStorage::Open(dataDir / "cloud.db", {.expect_schema = signingKey.has_value()}, error);
    if (!folder) return std::nullopt;
  }
  const bool hasPush = std::filesystem::exists(dataDir / SqlitePushStore::kFileName, ec);
  // The opened push store is dropped at once; only the effect of opening it is wanted. A folder
  // without the file simply has no push data to copy.
  if (hasPush && !SqlitePushStore::Open(dataDir / SqlitePushStore::kFileName, error)) return std::nullopt;
  // Also opened just for its schema, so one connection is enough and no boards are needed.
  if (!PgStorage::Open(url, PgOptions{.connections = 1, .boards = false}, error)) return std::nullopt;

  try {
    Db from(dataDir / "cloud.db", false);
    // All reads of cloud.db below see one state of it, so scores, their records and the save
    // counter fit together.
    internal::ReadTransaction snapshot(from);
    PgConnection to(url);
    std::optional<CopyReport> copied =
        internal::InTransaction(to, [&](PgConnection& c) -> std::optional<CopyReport> {
          // A copy that merged into a served database could give two players one user id.
          if (c.Exec("SELECT (SELECT count(*) FROM identities) + (SELECT count(*) FROM accounts) + (SELECT "
                     "count(*) "
                     "FROM records) > 0")
                  .Text(0, 0) == "t") {
            error =
                "the database already holds players; a copy goes only into a database no service has used";
            // The check precedes the first INSERT, so a refusal leaves the target's rows as they
            // were.
            return std::nullopt;
          }
          // Tables whose CopyRows result is ignored below are copied just the same; the report
          // merely has no count for them.
          CopyReport report;
          using K = Kind;
          report.identities = CopyRows(from, c, "SELECT id, user_id, created FROM identities", "identities",
                                       "id, user_id, created", {K::Text, K::NullableText, K::Int});
          report.accounts =
              CopyRows(from, c, "SELECT user_id, name, salt, hash, iterations, name_key FROM accounts",
                       "accounts", "user_id, name, salt, hash, iterations, name_key",
                       {K::Text, K::Text, K::Bytes, K::Bytes, K::Int, K::Text});
          // Copied rows take version 0: written before any transaction of the database, so no catch-up of
          // the boards reads them again.
          report.records = CopyRows(
              from, c,
              "SELECT uid, user_id, score, score_seq, data, 0, allowance_at, minute_allowance, "
              "day_allowance, "
              "rise_allowance FROM records",
              "records",
              "uid, user_id, score, score_seq, data, version, allowance_at, minute_allowance, day_allowance, "
              "rise_allowance",
              {K::Int, K::Text, K::Int, K::Int, K::Text, K::Int, K::Int, K::Int, K::Int, K::Int});
          // These rows name players by `uid`, which is why the records above keep their numbers
          // instead of drawing new ones.
          report.period_scores =
              CopyRows(from, c, "SELECT period, uid, total, total_seq, 0 FROM period_scores", "period_scores",
                       "period, uid, total, total_seq, version", {K::Text, K::Int, K::Int, K::Int, K::Int});
          CopyRows(from, c, "SELECT user_id, failures, next_attempt FROM login_failures", "login_failures",
                   "user_id, failures, next_attempt", {K::Text, K::Int, K::Int});
          CopyRows(from, c, "SELECT digest, expires FROM revoked_tokens", "revoked_tokens", "digest, expires",
                   {K::Bytes, K::Int});
          report.device_logins = CopyRows(
              from, c, "SELECT id, user_id, secret_hash, created FROM device_logins", "device_logins",
              "id, user_id, secret_hash, created", {K::Text, K::Text, K::Bytes, K::Int});
          CopyRows(from, c, "SELECT user_id, friend_id, since FROM friends", "friends",
                   "user_id, friend_id, since", {K::Text, K::Text, K::Int});
          CopyRows(from, c, "SELECT id, sender_id, message, data, title, created FROM app_requests",
                   "app_requests", "id, sender_id, message, data, title, created",
                   {K::Text, K::Text, K::Text, K::Text, K::Text, K::Int});
          CopyRows(from, c, "SELECT request_id, user_id FROM app_request_recipients",
                   "app_request_recipients", "request_id, user_id", {K::Text, K::Text});
          CopyRows(from, c, "SELECT id, user_id, link, title, description, picture, created FROM share_posts",
                   "share_posts", "id, user_id, link, title, description, picture, created",
                   {K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Int});
          // New saves and records continue past every copied one, so ties keep their order.
          Statement seq = from.Prepare("SELECT value FROM meta WHERE name = 'seq'");
          // A missing counter row counts as 0; the highest `score_seq` among the copied records
          // then decides.
          const std::int64_t saves = seq.Step() ? seq.Int(0) : 0;
          seq.Reset();
          // With a counter of 120 and a highest copied `score_seq` of 118 the sequence is set to
          // 120, and the next save draws 121. The floor of 1 is for an empty folder, since a
          // sequence does not accept 0 by default.
          c.Exec(
              "SELECT setval('save_seq', GREATEST($1::bigint, (SELECT coalesce(max(score_seq), 0) FROM "
              "records), "
              "1))",
              {saves});
          // Inserting explicit uids does not advance the column's sequence. Without this step the
          // next new record could draw a uid that a copied one already has.
          c.Exec(
              "SELECT setval(pg_get_serial_sequence('records', 'uid'), GREATEST((SELECT coalesce(max(uid), "
              "0) "
              "FROM "
              "records), 1))");
          if (hasPush) {
            Db push(dataDir / SqlitePushStore::kFileName, false);
            // The push store is a separate file, so it needs a snapshot of its own; its rows still
            // join the same PostgreSQL transaction.
            internal::ReadTransaction pushSnapshot(push);
            report.push_registrations = CopyRows(
                push, c, "SELECT token_hash, acknowledged, created, last_used FROM push_registrations",
                "push_registrations", "token_hash, acknowledged, created, last_used",
                {K::Bytes, K::Int, K::Int, K::Int});
            // The check for players does not look at push tables, so messages may already be here,
            // and their ids could clash with the copied ones.
            c.Exec("DELETE FROM push_messages");
            report.push_messages =
                CopyRows(push, c, "SELECT id, sender, text, sent FROM push_messages", "push_messages",
                         "id, sender, text, sent", {K::Int, K::Text, K::Text, K::Int});
            // SQLite keeps the highest id ever given out here, even after the message was deleted,
            // so it can exceed the largest id copied. There is no row before the first insert,
            // which counts as 0.
            Statement latest = push.Prepare("SELECT seq FROM sqlite_sequence WHERE name = 'push_messages'");
            const std::int64_t last = latest.Step() ? latest.Int(0) : 0;
            latest.Reset();
            // GREATEST lets the counter only rise, so a target already further on keeps its value.
            c.Exec("UPDATE meta SET value = GREATEST(value, $1) WHERE name = $2", {last, "push_latest"});
          }
          if (signingKey) {
            StoreSecret(
                c, "signing_key",
                std::string_view(reinterpret_cast<const char*>(signingKey->data()), signingKey->size()));
          }
          if (operatorKey) StoreSecret(c, "operator_key", *operatorKey);
          return report;
        });
    // Fresh statistics, or the first listings plan their reads of millions of new rows as scans.
    if (copied) to.Exec("ANALYZE");
    return copied;
  } catch (const std::exception& e) {
    // Exceptions end as the same nullopt and `error` that the refusals above give.
    error = e.what();
    return std::nullopt;
  }
}

}  // namespace cloud
