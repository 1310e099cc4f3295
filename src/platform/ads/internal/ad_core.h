#pragma once
// The state the house-ads client shares with its advert handles and its worker thread.
//
// Locking: `mutex` guards every unit's state and the client's flags; `deliveryMutex` is held while a
// handler runs on the worker and while handlers are replaced or dropped, so dropping them waits for a
// running one. Whoever needs both takes `deliveryMutex` first (a handler calling back into the client
// does exactly that), and nobody waits for the worker while holding `mutex`.

#include <spdlog/logger.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ads/ads_client.h"
#include "platform/ads/internal/event_worker.h"

namespace engine::ads::internal {

enum class Kind { kBanner, kInterstitial, kRewarded };
enum class State { kIdle, kLoading, kLoaded, kFailed, kShowing, kDestroyed };
enum class Event { kLoaded, kFailed, kOpening, kClosed, kRewarded };

struct Unit {
  Unit(Kind k, std::string id, AdPosition at) : kind(k), unitId(std::move(id)), position(at) {}

  const Kind kind;
  // Under Core::mutex.
  std::string unitId;
  AdPosition position;
  State state = State::kIdle;
  double loadDue = -1;  // device time the load completes; -1 until the main thread has seen the load
  bool showRequested = false;
  double shownAt = -1;
  bool rewardGiven = false;
  bool closeRequested = false;
  bool hidden = false;  // banners: kept off the screen while loaded
  int campaign = 0;
  // Under Core::deliveryMutex.
  AdEvents events;
};

struct Core {
  Core(AdsOptions o, std::shared_ptr<spdlog::logger> logger)
      : options(o), log(std::move(logger)), forceFailures(o.forceLoadFailures) {}

  // Queues `event` of `unit` for its handler on the worker.
  void Post(const std::shared_ptr<Unit>& unit, Event event, std::string message = {});

  const AdsOptions options;
  const std::shared_ptr<spdlog::logger> log;
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Unit>> units;
  bool forceFailures;
  bool alive = true;  // false once the client is gone: handles then do nothing
  int loadsCompleted = 0;
  std::recursive_mutex deliveryMutex;
  EventWorker worker;  // last: stopped before the rest goes
};

}  // namespace engine::ads::internal
