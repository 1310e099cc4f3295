// The embedded push store: its own SQLite file in the data folder (WAL, synchronous=FULL), beside the
// service's main database, so the push command can write a message while the service runs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "cloud/push_store.h"

namespace cloud {

class SqlitePushStore final : public PushStore {
 public:
  // Opens (creating it when absent) the store at `file`. Nullptr and `error` when it cannot be opened or
  // its schema is newer than this program.
  static std::unique_ptr<SqlitePushStore> Open(const std::filesystem::path& file, std::string& error);
  ~SqlitePushStore() override;

  void Register(std::string_view tokenHash, std::int64_t now) override;
  std::optional<PushBacklog> Poll(std::string_view tokenHash, std::int64_t acknowledged, std::int64_t now,
                                  std::int64_t idleSince, std::size_t max) override;
  std::int64_t Send(std::string_view from, std::string_view text, std::int64_t now) override;
  std::int64_t LatestMessageId() override;
  void Prune(std::int64_t idleSince, std::int64_t keepSince, std::int64_t maxMessages) override;

  static constexpr int kSchemaVersion = 1;
  // The file's name inside a data folder.
  static constexpr const char* kFileName = "push.db";

  struct Impl;

 private:
  explicit SqlitePushStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
