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
#include <memory>
#include <string>

#include "cloud/storage.h"

namespace cloud {

struct SqliteOptions {
  // Most write requests one transaction commits.
  std::size_t max_batch = 1024;
  // Rows kept rendered at the top of every board (the listing page).
  std::int32_t top_rows = 100;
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
  std::optional<Account> AccountById(std::string_view userId) override;
  std::optional<std::string> RecordData(std::string_view userId) override;
  void SaveScore(const ScoreSave& save) override;
  Listing List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
               std::string_view requesterId) override;

  // The schema version this program writes.
  static constexpr int kSchemaVersion = 1;

  // Fills a fresh database with `players` ranked players in a few large transactions, for benchmarks;
  // player i has the user id "p<i>", an all-time score, and deltas in the month and week of `now`.
  static void SeedForBenchmark(const std::filesystem::path& file, std::int64_t players, std::int64_t now);

  struct Impl;

 private:
  explicit SqliteStorage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
