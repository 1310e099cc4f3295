// The push store in the shared PostgreSQL database: every process that serves it hands out every
// message, and a message sent through any of them (or by the push command) wakes the waiting copies of
// all of them at once, by a notification on the database's channel rather than by their next look.
#pragma once

#include <memory>
#include <string>

#include "cloud/push_store.h"

namespace cloud {

class PgPushStore final : public PushStore {
 public:
  // Connects to `url`, whose schema PgStorage::Open has made. Nullptr and `error` when it cannot.
  static std::unique_ptr<PgPushStore> Open(const std::string& url, std::string& error);
  ~PgPushStore() override;

  void Register(std::string_view tokenHash, std::int64_t now) override;
  std::optional<PushBacklog> Poll(std::string_view tokenHash, std::int64_t acknowledged, std::int64_t now,
                                  std::int64_t idleSince, std::size_t max) override;
  std::int64_t Send(std::string_view from, std::string_view text, std::int64_t now) override;
  std::int64_t LatestMessageId() override;
  void Prune(std::int64_t idleSince, std::int64_t keepSince, std::int64_t maxMessages) override;
  bool AwaitSend(std::chrono::milliseconds longest) override;

  struct Impl;

 private:
  explicit PgPushStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
