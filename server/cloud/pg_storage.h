// The store past one machine: one PostgreSQL database that any number of service processes share. It
// holds the same tables as the embedded store, and beside them the secrets that the embedded store
// keeps as files in its folder (the token signing key, the operator key) and the push messages, so
// every process signs alike and sees every message.
//
// Each request runs on a pooled connection in a transaction of its own, committed before the answer
// goes out (PostgreSQL flushes the commits of concurrent requests together). A save reads its record
// FOR UPDATE, so saves of one player from several processes apply one after another. Ranks come from
// order-statistic trees in memory, as in the embedded store: every row carries the id of the
// transaction that last wrote it, and before a listing the trees read every row written by a
// transaction that had not ended at their last read (the snapshot's xmin), so a save any process has
// acknowledged is listed by every process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/storage.h"

namespace cloud {

namespace internal {
class PgPool;
}

struct PgOptions {
  // Most connections this process holds at once.
  std::size_t connections = 16;
  // Rows kept rendered at the top of every board (the listing page).
  std::int32_t top_rows = 100;
  // Load the boards (only a store that lists needs them; the tools that migrate, copy or send do not).
  bool boards = true;
};

class PgStorage final : public Storage {
 public:
  // Connects to `url` and migrates its schema (several processes may start at once: one migrates, the
  // others wait for it). Nullptr and `error` when it cannot connect or the schema is newer than this
  // program's.
  static std::unique_ptr<PgStorage> Open(const std::string& url, const PgOptions& options,
                                         std::string& error);
  ~PgStorage() override;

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
  Listing List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
               std::string_view requesterId) override;

  // The secret stored under `name`; `fresh` is stored first when there is none yet, so the first
  // process to ask decides it for all.
  std::string Secret(std::string_view name, std::string_view fresh);

  // The schema version of the database (after Open: this program's).
  int SchemaVersion();
  static constexpr int kSchemaVersion = 4;

  internal::PgPool& pool();

  struct Impl;

 private:
  explicit PgStorage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
