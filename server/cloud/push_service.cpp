/*
 * Lets request threads sleep until a newer push message exists, and limits how many may sleep at
 * once. One watcher thread asks the store for its newest id and passes it to `Published`, which
 * the send route also calls; that raises `latest_` and wakes the sleepers in `WaitBeyond`. The
 * mutex guards the newest id, the stop flag and the seat counts. A request takes a seat before it
 * waits and leaves it afterwards.
 */
#include "cloud/internal/push_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "cloud/push_token.h"
#include "cloud/sqlite_push_store.h"

namespace cloud::internal {

namespace {

// How often the watch drops what is past its time.
constexpr auto kPruneEvery = std::chrono::seconds(60);

}  // namespace

std::unique_ptr<PushService> PushService::Create(const std::filesystem::path& dataDir,
                                                 const PushSettings& settings, int workers,
                                                 const Clock& clock, std::string& error) {
  std::unique_ptr<SqlitePushStore> store = SqlitePushStore::Open(dataDir / SqlitePushStore::kFileName, error);
  if (!store) return nullptr;
  std::optional<std::string> key = LoadOrCreateOperatorKey(dataDir, error);
  if (!key) return nullptr;
  return Create(std::move(store), std::move(*key), settings, workers, clock);
}

// With 16 workers and a limit of 32, min(32, 8) lets 8 copies wait; with a single worker the
// result is 0 and none may.
std::unique_ptr<PushService> PushService::Create(std::unique_ptr<PushStore> store, std::string operatorKey,
                                                 const PushSettings& settings, int workers,
                                                 const Clock& clock) {
  // Every waiting copy holds a worker, so however the limits are set half of the workers stay free for
  // everything else.
  const int maxWaiting = std::max(0, std::min(settings.max_waiting, workers / 2));
  if (maxWaiting < settings.max_waiting) {
    spdlog::warn("at most {} copies may wait for push messages with {} workers", maxWaiting, workers);
  }
  return std::unique_ptr<PushService>(
      new PushService(std::move(store), settings, maxWaiting, clock, std::move(operatorKey)));
}

PushService::PushService(std::unique_ptr<PushStore> store, const PushSettings& settings, int maxWaiting,
                         const Clock& clock, std::string operatorKey)
    : store_(std::move(store)),
      settings_(settings),
      maxWaiting_(maxWaiting),
      clock_(clock),
      operatorKey_(std::move(operatorKey)) {
  // Read before the watcher exists, so no lock is needed, and messages already stored do not count
  // as news.
  latest_ = store_->LatestMessageId();
  watcher_ = std::thread([this] { Watch(); });
}

// The watcher uses the store and the mutex, so it must have ended before the members go;
// destroying a thread still joinable would end the program.
PushService::~PushService() {
  Shutdown();
  watcher_.join();
}

// Ends the watcher's loop and releases every held request. The flag is set under the mutex so that
// a thread about to sleep cannot miss the change. Calling it twice does no harm.
void PushService::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

bool PushService::TakeSeat(const std::string& address) {
  std::lock_guard lock(mutex_);
  int& mine = waitingByAddress_[address];
  if (waiting_ >= maxWaiting_ || mine >= settings_.max_waiting_per_address) {
    // The lookup above created an entry for a new address; dropping it on refusal keeps the map to
    // addresses that hold seats.
    if (mine == 0) waitingByAddress_.erase(address);
    return false;
  }
  ++mine;
  ++waiting_;
  return true;
}

void PushService::LeaveSeat(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto found = waitingByAddress_.find(address);
  if (found == waitingByAddress_.end()) return;
  if (--found->second == 0) waitingByAddress_.erase(found);
  --waiting_;
}

void PushService::WaitBeyond(std::int64_t horizon) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, settings_.wait, [&] { return stopping_ || latest_ > horizon; });
}

// Two threads may report ids out of order: after 9, a late 8 is ignored, so `latest_` never goes
// back.
void PushService::Published(std::int64_t id) {
  {
    std::lock_guard lock(mutex_);
    if (id <= latest_) return;
    latest_ = id;
  }
  changed_.notify_all();
}

void PushService::Prune() {
  const std::int64_t now = clock_.NowSeconds();
  store_->Prune(now - settings_.registration_idle.count(), now - settings_.message_keep.count(),
                settings_.max_messages);
}

void PushService::Watch() {
  auto nextPrune = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Store calls run without the mutex; otherwise a slow store would block everyone taking a seat
    // or waiting. `Published` also locks it itself.
    lock.unlock();
    try {
      Published(store_->LatestMessageId());
      if (std::chrono::steady_clock::now() >= nextPrune) {
        Prune();
        // Reached only when pruning succeeded, so a failed prune is tried again on the next pass.
        nextPrune = std::chrono::steady_clock::now() + kPruneEvery;
      }
    } catch (const std::exception& e) {
      spdlog::error("push store: {}", e.what());
    }
    // A store that hears of sends wakes the watch at once; otherwise it looks again after the poll.
    const bool heard = store_->AwaitSend(settings_.store_poll);
    lock.lock();
    // `stopping_` is tested before sleeping, so a shutdown during the store calls ends the loop
    // without this pause.
    if (!heard) changed_.wait_for(lock, settings_.store_poll, [&] { return stopping_; });
  }
}

}  // namespace cloud::internal
