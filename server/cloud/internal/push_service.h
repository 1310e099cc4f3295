// What the push routes share: the push store, the operator key, the copies waiting for messages and the
// watch for messages that another process writes into the store.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cloud/clock.h"
#include "cloud/push_settings.h"
#include "cloud/push_store.h"

namespace httplib {
class Server;
}

namespace cloud::internal {

struct Context;

class PushService {
 public:
  // Opens the store of `dataDir`, reads or creates the operator key and starts the watch. `workers` is
  // the server's worker count, which bounds how many copies may wait. Nullptr and `error` on failure.
  static std::unique_ptr<PushService> Create(const std::filesystem::path& dataDir,
                                             const PushSettings& settings, int workers, const Clock& clock,
                                             std::string& error);
  // The same over a store and an operator key that the caller has.
  static std::unique_ptr<PushService> Create(std::unique_ptr<PushStore> store, std::string operatorKey,
                                             const PushSettings& settings, int workers, const Clock& clock);
  ~PushService();
  PushService(const PushService&) = delete;
  PushService& operator=(const PushService&) = delete;

  // Ends every wait now and every later one at once, so the server can stop without waiting them out.
  void Shutdown();

  PushStore& store() { return *store_; }
  const PushSettings& settings() const { return settings_; }
  const Clock& clock() const { return clock_; }
  const std::string& operatorKey() const { return operatorKey_; }
  int maxWaiting() const { return maxWaiting_; }

  // A place among the waiting copies for a request from `address`; false when the bound is reached.
  bool TakeSeat(const std::string& address);
  void LeaveSeat(const std::string& address);

  // Returns when a message newer than `horizon` may be in the store, after the wait setting, or at
  // shutdown.
  void WaitBeyond(std::int64_t horizon);
  // Tells the waiting copies of a message this instance stored.
  void Published(std::int64_t id);
  // Drops the registrations and messages past their time, and the messages beyond the count.
  void Prune();

 private:
  PushService(std::unique_ptr<PushStore> store, const PushSettings& settings, int maxWaiting,
              const Clock& clock, std::string operatorKey);
  void Watch();

  std::unique_ptr<PushStore> store_;
  const PushSettings settings_;
  const int maxWaiting_;
  const Clock& clock_;
  const std::string operatorKey_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t latest_ = 0;
  bool stopping_ = false;
  int waiting_ = 0;
  std::map<std::string, int> waitingByAddress_;
  std::thread watcher_;
};

void InstallPushRoutes(httplib::Server& server, Context& context, PushService& push);

}  // namespace cloud::internal
