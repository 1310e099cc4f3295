// The embedded store: one SQLite file in WAL mode with synchronous=FULL, so an acknowledged write
// survives a crash or a power cut.
//
// Writes go through one writer thread that commits whatever requests are waiting as one transaction
// (group commit): one fsync acknowledges many saves. Rankings are served from order-statistic trees in
// memory; the database stays the only state. Every row carries the version (the store's save counter)
// of the write that last touched it, and before each listing the trees catch up with every row newer
// than what they hold, so instances sharing one file, or a row written by another process, are never
// missed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/storage.h"

namespace cloud {

struct SqliteOptions {
  // Most write requests one transaction commits.
  std::size_t max_batch = 1024;
  // Rows kept rendered at the top of every board (the listing page).
  std::int32_t top_rows = 100;
  // Refuse a database without this service's tables: the folder held the service's key, so the file
  // was emptied or replaced and serving it as new would lose every player.
  bool expect_schema = false;
  // When the write-ahead log holds more than this after a commit, the writer itself checkpoints and
  // restarts it before the next commit, so steady writes (and the readers beside them) cannot starve
  // the background checkpoints and grow the log without bound.
  std::int64_t max_log_bytes = 64ll << 20;
};

// A generated player for SqliteStorage::WritePlayers: its account and the saves of its history, oldest
// first (their record texts are made once the account's name is known).
struct BulkPlayer {
  Account account;
  std::vector<ScoreSave> saves;
};

class SqliteStorage final : public Storage {
 public:
  // Opens (creating it when absent) and migrates the database at `file`. Nullptr and `error` when the
  // file cannot be opened or its schema is newer than this program.
  static std::unique_ptr<SqliteStorage> Open(const std::filesystem::path& file, const SqliteOptions& options,
                                             std::string& error);
  ~SqliteStorage() override;

  void CreateIdentity(std::string_view identityId, std::int64_t now) override;
  std::optional<std::string> IdentityBinding(std::string_view identityId) override;
  bool BindIdentity(std::string_view identityId, std::string_view userId) override;
  bool UnbindIdentity(std::string_view identityId) override;
  bool CreateAccount(const Account& account) override;
  std::optional<Account> AccountByName(std::string_view name) override;
  LoginAttempt BeginLogin(std::string_view userId, std::int64_t now, const LoginDelays& delays) override;
  void ForgetLoginFailures(std::string_view userId) override;
  void RevokeToken(std::string_view digest, std::int64_t expires, std::int64_t now) override;
  bool IsTokenRevoked(std::string_view digest) override;
  std::optional<Account> AccountById(std::string_view userId) override;
  void CreateDeviceLogin(std::string_view id, std::string_view userId, std::string_view secretHash,
                         std::int64_t now) override;
  std::optional<DeviceLogin> DeviceLoginById(std::string_view id) override;
  bool RevokeDeviceLogin(std::string_view id) override;
  bool AddFriends(std::string_view userId, std::string_view otherId, std::int64_t now) override;
  bool AreFriends(std::string_view userId, std::string_view otherId) override;
  std::vector<Friend> Friends(std::string_view userId, std::int32_t limit) override;
  void CreateAppRequest(const AppRequest& request, const std::vector<std::string>& recipients) override;
  std::optional<AppRequest> AppRequestFor(std::string_view requestId, std::string_view recipientId) override;
  bool DeleteAppRequestFor(std::string_view requestId, std::string_view recipientId) override;
  std::vector<AppRequest> PendingAppRequests(std::string_view recipientId, std::int32_t limit) override;
  void CreateSharePost(const SharePost& post) override;
  std::vector<SharePost> SharePosts(std::string_view userId, std::int32_t limit) override;
  std::optional<std::string> RecordData(std::string_view userId) override;
  SaveOutcome SaveScore(const ScoreSave& save, const GainBounds* bounds) override;

  // Writes many players in one transaction, as their saves one by one would leave them (the record of
  // the last save, each period's sum of deltas), with no allowance checked. A name already taken gets
  // " 2", " 3", ... after it; `record(player, name, save)` renders the record text a save stores. The
  // players' user ids must be new.
  void WritePlayers(
      const std::vector<BulkPlayer>& players,
      const std::function<std::string(const BulkPlayer&, const std::string&, const ScoreSave&)>& record);
  Listing List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
               std::string_view requesterId) override;

  // The schema version this program writes.
  static constexpr int kSchemaVersion = 4;

  // Fills a fresh database with `players` ranked players in a few large transactions, for benchmarks;
  // player i has the user id "p<i>", an all-time score, and deltas in the month and week of `now`.
  static void SeedForBenchmark(const std::filesystem::path& file, std::int64_t players, std::int64_t now);

  struct Impl;

 private:
  explicit SqliteStorage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
