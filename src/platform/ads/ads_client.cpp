/*
 * Runs house adverts as units that move through load, show and close states, and reports each
 * change to the game's handlers on a worker thread. Handles such as BannerView only record
 * requests in the shared Core under its mutex; Advance, called from Draw, carries them out, posts
 * the events and hands the overlay a picture of what is visible. PollEvents then waits for those
 * events to be delivered and reads the close button. A second mutex, deliveryMutex, guards the
 * handlers and is taken before the core's mutex where both are needed.
 */
#include "platform/ads/ads_client.h"

#include <utility>

#include "platform/ads/internal/ad_core.h"
#include "platform/ads/internal/house_ad_overlay.h"
#include "platform/engine/device.h"

namespace engine::ads {

using internal::Event;
using internal::Kind;
using internal::State;
using internal::Unit;

namespace internal {

// Queues the event with a shared pointer that keeps the unit alive until delivery. Advance posts
// while holding the core's mutex, so a handler called directly from here would find it taken as
// soon as it asked IsLoaded.
void Core::Post(const std::shared_ptr<Unit>& unit, Event event, std::string message) {
  worker.Post([this, unit, event, message = std::move(message)] {
    // Held while the handler runs, so Destroy and SetEvents on another thread wait for it to
    // finish before replacing the handlers. They are looked up at delivery, not at posting: an
    // event still queued when Destroy empties them reaches nobody.
    std::lock_guard delivery(deliveryMutex);
    const AdEvents& e = unit->events;
    switch (event) {
      case Event::kLoaded:
        if (e.loaded) e.loaded();
        break;
      case Event::kFailed:
        if (e.failed) e.failed(message);
        break;
      case Event::kOpening:
        if (e.opening) e.opening();
        break;
      case Event::kClosed:
        if (e.closed) e.closed();
        break;
      case Event::kRewarded:
        if (e.rewarded) e.rewarded(Reward{});
        break;
    }
  });
}

}  // namespace internal

namespace {

// A unit id counts only for its own kind, so the banner id on an interstitial fails to load.
bool Served(Kind kind, const std::string& unitId) {
  switch (kind) {
    case Kind::kBanner:
      return unitId == HOUSE_BANNER_UNIT;
    case Kind::kInterstitial:
      return unitId == HOUSE_INTERSTITIAL_UNIT;
    case Kind::kRewarded:
      return unitId == HOUSE_REWARDED_UNIT;
  }
  return false;
}

// Starts a load unless one is running or done; the main thread stamps its due time.
void StartLoad(internal::Core& core, Unit& unit) {
  // The caller holds the core's mutex. Idle and failed units pass, so a failed load can be retried
  // by calling LoadAd again.
  if (!core.alive || unit.state == State::kDestroyed || unit.state == State::kLoading ||
      unit.state == State::kShowing) {
    return;
  }
  // A loaded banner is already on display, and loading again would take it off the screen; a
  // loaded interstitial does start over.
  if (unit.kind == Kind::kBanner && unit.state == State::kLoaded) return;
  unit.state = State::kLoading;
  // Negative means not yet stamped; Advance sets the real time, so the clock is read on the main
  // thread only.
  unit.loadDue = -1;
}

// Only sets a flag; the unit opens in the next Advance. A request made before the load is done is
// logged and dropped, not kept for later.
void RequestShow(internal::Core& core, Unit& unit, std::string_view what) {
  if (!core.alive) return;
  if (unit.state != State::kLoaded) {
    core.log->info("ads: the {} is not loaded; nothing shown", what);
    return;
  }
  unit.showRequested = true;
}

}  // namespace

// ------------------------------------------------------------------------------------------ handles

Advert::Advert(std::shared_ptr<internal::Core> core, std::shared_ptr<Unit> unit)
    : core_(std::move(core)), unit_(std::move(unit)) {}

// Dropping a handle does not take the advert down, since the core's list still holds the unit;
// Destroy does that.
Advert::~Advert() = default;

std::string Advert::unitId() const {
  std::lock_guard lock(core_->mutex);
  return unit_->unitId;
}

// False while the advert is showing as well as after the client has gone.
bool Advert::IsLoaded() const {
  std::lock_guard lock(core_->mutex);
  return core_->alive && unit_->state == State::kLoaded;
}

// The lock order matches a handler that calls IsLoaded during delivery; the reverse could
// deadlock. The unit is only marked here, and the next Advance removes it from the list.
void Advert::Destroy() {
  std::lock_guard delivery(core_->deliveryMutex);
  unit_->events = {};
  std::lock_guard lock(core_->mutex);
  unit_->state = State::kDestroyed;
  unit_->showRequested = false;
}

void BannerView::LoadAd() {
  std::lock_guard lock(core_->mutex);
  StartLoad(*core_, *unit_);
}

// Works before the load too: the flag is kept, and the banner appears once it is loaded and not
// hidden.
void BannerView::Show() {
  std::lock_guard lock(core_->mutex);
  unit_->hidden = false;
}

void BannerView::Hide() {
  std::lock_guard lock(core_->mutex);
  unit_->hidden = true;
}

void InterstitialAd::LoadAd() {
  std::lock_guard lock(core_->mutex);
  StartLoad(*core_, *unit_);
}

void InterstitialAd::Show() {
  std::lock_guard lock(core_->mutex);
  RequestShow(*core_, *unit_, "interstitial");
}

void RewardedVideo::SetEvents(AdEvents events) {
  std::lock_guard delivery(core_->deliveryMutex);
  unit_->events = std::move(events);
}

// Ignored while a load or a showing is under way. A video that is already loaded is kept and only
// takes the new id.
void RewardedVideo::LoadAd(std::string unitId) {
  std::lock_guard lock(core_->mutex);
  if (unit_->state == State::kLoading || unit_->state == State::kShowing) return;
  unit_->unitId = std::move(unitId);
  // The shared video is never destroyed by the game; a new load after a finished one starts afresh.
  if (unit_->state == State::kLoaded) return;
  unit_->state = State::kIdle;
  StartLoad(*core_, *unit_);
}

void RewardedVideo::Show() {
  std::lock_guard lock(core_->mutex);
  RequestShow(*core_, *unit_, "rewarded video");
}

// ------------------------------------------------------------------------------------------- client

AdsClient::AdsClient(Device& device, AdsOptions options)
    : device_(device),
      core_(std::make_shared<internal::Core>(options, device.logger())),
      overlay_(std::make_unique<internal::HouseAdOverlay>(device)) {
  // The one shared video exists from the start with an empty id, which LoadAd replaces.
  auto video = std::make_shared<Unit>(Kind::kRewarded, std::string(), AdPosition::kBottom);
  core_->units.push_back(video);
  video_ = std::make_unique<RewardedVideo>(core_, std::move(video));
}

// Handles share the core and may outlive the client; with alive cleared, their later loads and
// shows do nothing.
AdsClient::~AdsClient() {
  {
    std::lock_guard lock(core_->mutex);
    core_->alive = false;
  }
  // Called after the mutex is released, because a handler still running on the worker may need it.
  core_->worker.Stop();
}

AdsClient* AdsClient::Find(Device& device) {
  return device.GetSubsystem<AdsClient>();
}

// The completion runs on the worker thread, not on the caller's.
void AdsClient::Initialize(std::function<void()> completion) {
  if (completion) core_->worker.Post(std::move(completion));
}

std::shared_ptr<BannerView> AdsClient::CreateBanner(std::string unitId, AdSize /*size: one strip size*/,
                                                    AdPosition position, AdEvents events) {
  auto unit = std::make_shared<Unit>(Kind::kBanner, std::move(unitId), position);
  // No delivery lock is needed: the unit is not in the core's list yet, so no event can be posted
  // for it.
  unit->events = std::move(events);
  std::lock_guard lock(core_->mutex);
  core_->units.push_back(unit);
  return std::make_shared<BannerView>(core_, std::move(unit));
}

std::shared_ptr<InterstitialAd> AdsClient::CreateInterstitial(std::string unitId, AdEvents events) {
  auto unit = std::make_shared<Unit>(Kind::kInterstitial, std::move(unitId), AdPosition::kBottom);
  unit->events = std::move(events);
  std::lock_guard lock(core_->mutex);
  core_->units.push_back(unit);
  return std::make_shared<InterstitialAd>(core_, std::move(unit));
}

// Also affects loads already running, since the switch is read when they complete.
void AdsClient::SetForceLoadFailures(bool fail) {
  std::lock_guard lock(core_->mutex);
  core_->forceFailures = fail;
}

bool AdsClient::forceLoadFailures() const {
  std::lock_guard lock(core_->mutex);
  return core_->forceFailures;
}

namespace {
template <class Pred>
bool AnyUnit(const internal::Core& core, Pred pred) {
  std::lock_guard lock(core.mutex);
  for (const auto& unit : core.units) {
    if (pred(*unit)) return true;
  }
  return false;
}
}  // namespace

// A banner has no showing state: loaded and not hidden is what Advance draws.
bool AdsClient::bannerShown() const {
  return AnyUnit(*core_, [](const Unit& u) {
    return u.kind == Kind::kBanner && u.state == State::kLoaded && !u.hidden;
  });
}

bool AdsClient::interstitialShown() const {
  return AnyUnit(*core_,
                 [](const Unit& u) { return u.kind == Kind::kInterstitial && u.state == State::kShowing; });
}

bool AdsClient::videoShown() const {
  return AnyUnit(*core_,
                 [](const Unit& u) { return u.kind == Kind::kRewarded && u.state == State::kShowing; });
}

bool AdsClient::WaitForDelivery(std::chrono::milliseconds limit) const {
  return core_->worker.WaitIdle(limit);
}

// The wait is bounded, so a slow handler costs a warning and the frame goes on.
void AdsClient::PollEvents(Device& /*device*/) {
  // What the worker was handed last frame reaches its handlers before this frame's Update runs.
  if (!core_->worker.WaitIdle(core_->options.deliveryWait)) {
    device_.log().warn("ads: advert events are taking longer than {} ms to deliver",
                       core_->options.deliveryWait.count());
  }
  TakePointer();
}

void AdsClient::Draw(Device& /*device*/) {
  // Everything happens at the end of a frame: what this frame's Update asked for is in this frame's
  // picture, and the events posted now reach their handlers before the next frame's Update, never in
  // the middle of one.
  Advance();
}

// A close needs both press and release on the button; sliding off before release cancels it. The
// press is forgotten once the overlay has no close button.
void AdsClient::TakePointer() {
  const std::optional<Rect> close = overlay_->CloseRect();
  if (!close) {
    pressOnClose_ = false;
    return;
  }
  Input& input = device_.input();
  const glm::vec2 at = input.mousePosition();
  if (input.GetMouseButtonDown(0)) pressOnClose_ = close->Contains(at);
  if (input.GetMouseButtonUp(0)) {
    if (pressOnClose_ && close->Contains(at)) {
      std::lock_guard lock(core_->mutex);
      for (const auto& unit : core_->units) {
        if (unit->state == State::kShowing) unit->closeRequested = true;
      }
    }
    pressOnClose_ = false;
  }
  // Comes after the client's own reads of the pointer, which need the real input.
  input.WithholdPointer();
}

// Moves each unit as far as it can go in one pass, in the order load, show, reward, close. A unit
// whose load completes here can therefore open in the same frame.
void AdsClient::Advance() {
  const double now = device_.time().unscaledTime;
  internal::OverlayState view;
  {
    std::lock_guard lock(core_->mutex);
    // Read as each load completes, so QA can switch failures on and off in a running game.
    const auto forced = [&] {
      return core_->forceFailures || device_.prefs().GetInt(FORCE_FAILURES_KEY, 0) == 1;
    };
    for (const auto& unit : core_->units) {
      Unit& u = *unit;
      if (u.state == State::kLoading) {
        // With loadSeconds at 2, a load first seen at 10.0 is due at 12.0; with 0 it completes in
        // this same pass.
        if (u.loadDue < 0) u.loadDue = now + core_->options.loadSeconds;
        if (now >= u.loadDue) {
          if (forced()) {
            u.state = State::kFailed;
            core_->Post(unit, Event::kFailed, "No fill: advert loads are switched off for testing");
          } else if (!Served(u.kind, u.unitId)) {
            u.state = State::kFailed;
            core_->Post(unit, Event::kFailed, "Unknown advert unit '" + u.unitId + "'");
          } else {
            u.state = State::kLoaded;
            // Numbers completed loads in sequence; failed loads use up no number.
            u.campaign = core_->loadsCompleted++;
            core_->Post(unit, Event::kLoaded);
          }
        }
      }
      if (u.showRequested && u.state == State::kLoaded) {
        u.showRequested = false;
        u.state = State::kShowing;
        u.shownAt = now;
        u.rewardGiven = false;
        u.closeRequested = false;
        core_->Post(unit, Event::kOpening);
      }
      if (u.state != State::kShowing) continue;
      const double shown = now - u.shownAt;
      if (u.kind == Kind::kInterstitial && shown >= core_->options.interstitialSeconds)
        u.closeRequested = true;
      // Tested before the close, so a video closed in the pass where its time is up still posts
      // the reward first. Closed earlier, it posts kClosed alone. rewardGiven limits it to one
      // reward per showing.
      if (u.kind == Kind::kRewarded && !u.rewardGiven && shown >= core_->options.videoSeconds) {
        u.rewardGiven = true;
        core_->Post(unit, Event::kRewarded);
      }
      if (u.closeRequested) {
        u.closeRequested = false;
        // A shown advert is used up: the game loads the next one when it hears of the close.
        u.state = State::kIdle;
        core_->Post(unit, Event::kClosed);
        continue;
      }
      if (u.kind == Kind::kInterstitial) {
        view.interstitial = true;
        view.interstitialCampaign = u.campaign;
        view.interstitialLeft = core_->options.interstitialSeconds - shown;
      } else if (u.kind == Kind::kRewarded) {
        view.video = true;
        view.videoCampaign = u.campaign;
        view.videoLeft = core_->options.videoSeconds - shown;
        // The test avoids dividing by zero when videoSeconds is 0. With 30 seconds, 12 shown give
        // a share of 0.4.
        view.videoShare = core_->options.videoSeconds > 0 ? shown / core_->options.videoSeconds : 1.0;
        view.rewardEarned = u.rewardGiven;
      }
    }
    // When several banners are visible, the one created last wins, as each overwrites the view.
    for (const auto& unit : core_->units) {
      if (unit->kind == Kind::kBanner && unit->state == State::kLoaded && !unit->hidden) {
        view.banner = true;
        view.bannerPosition = unit->position;
        view.bannerCampaign = unit->campaign;
      }
    }
    // Done after the loops, since erasing inside them would invalidate their iterators. Handles
    // still held by the game keep their unit alive.
    std::erase_if(core_->units, [](const std::shared_ptr<Unit>& u) { return u->state == State::kDestroyed; });
  }
  overlay_->Show(view);
}

}  // namespace engine::ads
