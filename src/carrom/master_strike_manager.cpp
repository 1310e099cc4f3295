/*
 * Runs a timed bonus round in which coins are pocketed for a reward. Start reads the time of the
 * last round and places the coins; Update switches between the countdown and the help panel until
 * PlayFree opens a round and restarts the clock. During the round, goaled and chance record
 * pocketed coins and spent shots, and IsMasterStrikeOver uses them to end it. The reward must be
 * chosen by SetPlayerInitialReward before that, because the closing step shows it and
 * CollectReward pays it out once.
 */
#include "carrom/master_strike_manager.h"

#include <cstdio>

#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker.h"
#include "carrom/striker_mover.h"
#include "core/advert_placement.h"
#include "core/audio_manager.h"
#include "core/balance.h"
#include "core/leader_board_manager.h"
#include "core/leave_for_menu.h"
#include "core/level_manager.h"
#include "core/scene_views.h"
#include "platform/app.h"

namespace carrom {

using core::SetText;
using core::Show;
using core::Shown;
namespace {

// The reward settings of the match settings object, or their defaults without one.
struct RewardSettings {
  int32_t maxCoins = 7500;
  int32_t maxGems = 10;
  int32_t minCoins = 500;
};
// Reads the settings object afresh on each call, so the amounts follow its current values.
RewardSettings Settings() {
  RewardSettings s;
  if (const core::LevelManager* settings = core::LevelManager::instance) {
    s.maxCoins = settings->initialMaxCoins;
    s.maxGems = settings->initilaMaxGems;
    s.minCoins = settings->initialMinCoins;
  }
  return s;
}

}  // namespace

// Splits off whole hours, then minutes, then seconds, and drops the rest. For 3,725,000 ms that is
// 1 hour with 125,000 ms left, giving "1h 02m 05s". Hours are not turned into days, so 100 hours
// reads "100h".
std::string MasterStrikeManager::CountdownText(int64_t remainingMilliseconds) {
  const int64_t hours = remainingMilliseconds / 3'600'000;
  const int64_t rest = remainingMilliseconds - hours * 3'600'000;
  const int64_t minutes = rest / 60'000;
  const int64_t seconds = (rest % 60'000) / 1'000;
  char text[64];
  std::snprintf(text, sizeof text, "%lldh %02lldm %02llds", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds));
  return text;
}

// ---------------------------------------------------------------------------------------------- creation

void MasterStrikeManager::Awake() {
  Instance = this;
  reward = Reward{};
  if (engine::GameObject* slider = strikerMoverDown.get())
    downStrikerMover = slider->GetComponent<StrikerMover>();
  if (engine::GameObject* s = playerStriker.get()) {
    // ballRB is the striker's own body; AllPucksStopped tests it after the coins.
    ballRB = s->GetComponent<engine::Rigidbody2D>();
    // A striker set by the scene takes precedence over the one found on the object.
    if (!striker) striker = s->GetComponent<OfflineStriker>();
  }
}

void MasterStrikeManager::OnDestroy() {
  MasterStrikeManager*& slot = Instance.GetFor(device());
  // Leaves the slot alone if another manager has registered in the meantime.
  if (slot == this) slot = nullptr;
}

void MasterStrikeManager::Start() {
  const std::optional<int64_t> stored =
      engine::ParseTicks(core::profile::GetString(device().prefs(), KEY_TIME));
  if (!stored)
    device().log().warn("challenge: the stored start time is not a tick count; taking the default");
  // An unreadable stored time gives way to the key's default, and that to 0, so lasttime always
  // has a value.
  lasttime = stored.value_or(engine::ParseTicks(KEY_TIME.fallback).value_or(0));

  ShowStrikerDesign();
  PlaceCoins();

  // The player gets one shot per coin placed, so PlaceCoins must run first. HelpText below quotes
  // this number.
  chance = static_cast<int>(pucks.size());
  goaled = 0;
  // The striker stays locked until PlayFree opens the round.
  if (OfflineStriker* s = striker.get()) s->canStrike = false;
  SetText(helpMessage, HelpText());

  if (isMasterStrikeReady()) {
    Show(timerPanel, false);
    Show(helpPanel, true);
    const RewardSettings s = Settings();
    for (const auto* text : {&initialMaxCoinsText, &overFlowMaxCoinsText})
      SetText(*text, std::to_string(s.maxCoins));
    for (const auto* text : {&initialMaxGemText, &overFlowMaxGemText})
      SetText(*text, std::to_string(s.maxGems));
    for (const auto* text : {&initialMinCoinsText, &overFlowMinCoinsText})
      SetText(*text, std::to_string(s.minCoins));
  }
  if (core::AdvertPlacement* adverts = core::AdvertPlacement::Find(device())) adverts->hideAd();
}

// Uses the settings object's strikers when there are any, otherwise the scene's own list, and puts
// the chosen design on the striker and the chance icons.
void MasterStrikeManager::ShowStrikerDesign() {
  const core::LevelManager* settings = core::LevelManager::instance;
  const std::vector<engine::Sprite>& catalogue =
      settings && !settings->strikers.empty() ? settings->strikers : strikerSprites;
  int index = core::profile::GetInt(device().prefs(), core::profile::STRIKER);
  // A stored index outside the list falls back to the first design. With an empty list it is still
  // 0, so the return below must come before the lookup.
  if (index < 0 || static_cast<std::size_t>(index) >= catalogue.size()) index = 0;
  if (StrikerMover* slider = downStrikerMover.get()) slider->SetStriker(playerStriker.get(), index);
  if (catalogue.empty()) return;
  const engine::Sprite& design = catalogue[static_cast<std::size_t>(index)];
  if (engine::GameObject* s = playerStriker.get()) {
    if (auto* sprite = s->GetComponent<engine::SpriteRenderer>())
      sprite->sprite = SameSizeAs(design, sprite->sprite);
  }
  for (const engine::Ref<engine::Image>& icon : chanceSprites) {
    if (engine::Image* image = icon.get()) {
      image->sprite = design;
      image->color = chanceAvaibale;
    }
  }
}

// Picks one random spot from each of the three groups, so a full board has three coins. An empty
// group, an unset spot or a missing template leaves one out, which also lowers the number of
// shots.
void MasterStrikeManager::PlaceCoins() {
  pucks.clear();
  for (const auto* spots : {&firstPucks, &secondPucks, &thirdPucks}) {
    if (spots->empty()) continue;
    const int pick = device().random().Range(0, static_cast<int>(spots->size()));
    const engine::GameObject* spot = (*spots)[static_cast<std::size_t>(pick)].get();
    if (!spot) continue;
    engine::GameObject* coin = device().Instantiate(puck, spot->transform().position());
    if (!coin) {
      device().log().warn("challenge: no coin template \"{}\"", puck);
      continue;
    }
    pucks.emplace_back(coin->GetComponent<engine::Rigidbody2D>());
  }
}

std::string MasterStrikeManager::HelpText() const {
  return std::string(HELP_PREFIX) + std::to_string(chance) + std::string(HELP_SUFFIX);
}

// ---------------------------------------------------------------------------------------------- the clock

int64_t MasterStrikeManager::ElapsedMilliseconds() const {
  // Both counts lie in [0, kMaxTicks], so the difference cannot overflow.
  return (device().app().LocalTicks() - lasttime) / TICKS_PER_MILLISECOND;
}

// The wait must be exceeded, not just reached: when the two are equal the difference is 0, and the
// countdown reads "0h 00m 00s" before the challenge opens.
bool MasterStrikeManager::isMasterStrikeReady() const {
  return waitMiliSeconds - ElapsedMilliseconds() < 0;
}

void MasterStrikeManager::showHelpPanel() {
  Show(helpPanel, true);
  SetText(helpMessage, HelpText());
  SetText(maxCoinsText, std::to_string(maxCoins));
  SetText(maxGemText, std::to_string(maxGems));
  SetText(minCoinsText, std::to_string(minCoins));
}

void MasterStrikeManager::Update() {
  // PlayFree clears this flag. As it also restarts the clock, the countdown panel would otherwise
  // appear over the running round.
  if (!showHelpTimerPanel) return;
  if (isMasterStrikeReady()) {
    // The help panel is filled only on the change from countdown to ready, not on each ready
    // frame.
    if (Shown(timerPanel)) {
      Show(timerPanel, false);
      showHelpPanel();
    }
    return;
  }
  if (!Shown(timerPanel)) {
    Show(timerPanel, true);
    Show(helpPanel, false);
  }
  SetText(timer, CountdownText(waitMiliSeconds - ElapsedMilliseconds()));
}

// ---------------------------------------------------------------------------------------------- the round

void MasterStrikeManager::PlayFree() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // The play control lies on the help panel, which only a ready challenge shows; a second press in the
  // same frame, or one reached some other way, must not open a round the clock does not allow.
  if (playing_ || !isMasterStrikeReady()) return;
  playing_ = true;
  if (OfflineStriker* s = striker.get()) s->canStrike = true;
  const int64_t now = device().app().LocalTicks();
  // The start time is stored when the round opens, not when it ends, so leaving halfway still uses
  // up the challenge. The same reading goes into lasttime, which keeps both in step.
  core::profile::SetString(device().prefs(), KEY_TIME, engine::FormatTicks(now));
  lasttime = now;
  showHelpTimerPanel = false;
  Show(helpPanel, false);
  Show(overflowInfoPanel, true);
}

// The count rises at once, while the object stays for another second before it is removed.
void MasterStrikeManager::GoaledPuck(engine::GameObject& object) {
  goaled += 1;
  device().Destroy(object, 1.0);
}

// More than a query: it sets canMoveStriker, and when all is at rest it also sends the slider back
// to the centre. Velocities are compared with exactly zero, so a slow drift still counts as
// moving. Coins whose body is gone are skipped.
bool MasterStrikeManager::AllPucksStopped() {
  for (const engine::Ref<engine::Rigidbody2D>& coin : pucks) {
    const engine::Rigidbody2D* body = coin.get();
    if (body && body->velocity() != glm::vec2(0.0f)) {
      canMoveStriker = false;
      return false;
    }
  }
  if (const engine::Rigidbody2D* body = ballRB.get(); body && body->velocity() != glm::vec2(0.0f)) {
    canMoveStriker = false;
    return false;
  }
  if (StrikerMover* slider = downStrikerMover.get()) slider->AnimateStrikerHandlerToCenter();
  canMoveStriker = true;
  return true;
}

// Two coins pay gems, while one or three pay coins. With the default settings that is 500 coins,
// 10 gems or 7500 coins for one, two or three. Any other count leaves reward unchanged.
void MasterStrikeManager::SetPlayerInitialReward() {
  const RewardSettings s = Settings();
  switch (goaled) {
    case 3:
      reward = {RewardType::COINS, s.maxCoins};
      break;
    case 2:
      reward = {RewardType::GEMS, s.maxGems};
      break;
    case 1:
      reward = {RewardType::COINS, s.minCoins};
      break;
    default:
      break;
  }
}

void MasterStrikeManager::FinishedChance() {
  // The lowered count is also the index of the icon to dim, so icons go out from the last: going
  // from 3 to 2 dims icon 2.
  chance -= 1;
  if (chance >= 0 && static_cast<std::size_t>(chance) < chanceSprites.size()) {
    if (engine::Image* icon = chanceSprites[static_cast<std::size_t>(chance)].get())
      icon->color = chanceUnAvaibale;
  }
}

void MasterStrikeManager::IsMasterStrikeOver() {
  // The round goes on only while shots and coins both remain. With three coins, two pocketed and
  // one shot left it continues; the third coin or the last shot ends it.
  if (chance > 0 && goaled < static_cast<int>(pucks.size())) return;
  playing_ = false;
  if (OfflineStriker* s = striker.get()) s->canStrike = false;
  Show(overflowInfoPanel, false);
  ShowUserRewards();
}

void MasterStrikeManager::ShowUserRewards() {
  // Nothing is shown for a round without a pocketed coin. isShownRewarded keeps the panel from
  // opening twice, and CollectReward requires it before paying.
  if (goaled == 0 || reward.amount == 0 || isShownRewarded) return;
  isShownRewarded = true;
  SetText(rewardMessage, std::string(REWARD_PREFIX) + std::to_string(reward.amount) +
                             (reward.type == RewardType::GEMS ? " gems" : " coins"));
  core::PlaySound(goaled == 3 ? core::AudioManager::GAME_OVER : core::AudioManager::PLAY_WIN);
  Show(rewardedPanel, true);
}

void MasterStrikeManager::CollectReward() {
  Show(rewardedPanel, false);
  // The panel closes on the first press; a second press in the same frame pays nothing more.
  if (collected_ || !isShownRewarded) return;
  // Set before the payment, so another call finds it and stops. The player details are updated
  // last, after the balance has changed.
  collected_ = true;
  core::PlaySound(core::AudioManager::PLAY_COIN_COLLECT);
  engine::Prefs& prefs = device().prefs();
  if (reward.type == RewardType::COINS) core::ChangeBalance(prefs, core::profile::COINS, reward.amount);
  if (reward.type == RewardType::GEMS) core::ChangeBalance(prefs, core::profile::GEMS, reward.amount);
  if (core::LeaderBoardManager* board = core::LeaderBoardManager::instance) board->UpdatePlayerDetails();
}

void MasterStrikeManager::GoToHome() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // The banner hidden during the challenge comes back; only a match ends with the interstitial.
  core::LeaveForMenu(device(), {.interstitial = false});
}

// Reloading the scene runs Awake and Start again. Start reads the time that PlayFree stored, so a
// new round still has to wait for the clock.
void MasterStrikeManager::PlayAgain() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  device().LoadScene(device().activeSceneName());
}

}  // namespace carrom
