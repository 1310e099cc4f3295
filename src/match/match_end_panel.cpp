/*
 * Fills the end card in two steps: ShowResult writes the title and note, and CurtainClosed adds
 * the payout line, the controls and the decision whether the double-coins button is live. A click
 * stores today's day and asks for the rewarded video; showDoubledCoins pays the coins, switches
 * the button off and opens the reward panel. The stored day links one match to the next, because
 * CurtainClosed reads it back from the preferences.
 */
#include "match/match_end_panel.h"

#include <cstdlib>
#include <string>

#include "core/advert_placement.h"
#include "core/audio_manager.h"
#include "core/balance.h"
#include "core/coin_format.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "core/scene_views.h"
#include "match/purse.h"
#include "match/soccer_game_manager.h"
#include "platform/app.h"

namespace match {

using core::SetText;
using core::Show;

SoccerGameManager* MatchEndPanel::Controller() const {
  return gameObject().GetComponent<SoccerGameManager>();
}

bool MatchEndPanel::OfferResting(int takenDay, int today) {
  // Taken on day 14, the offer rests on days 13, 14 and 15; on day 16 the distance is 2 and it is
  // open again.
  return std::abs(takenDay - today) <= 1;
}

void MatchEndPanel::ShowResult(bool won, bool opponentLeft) {
  SetText(resultTitle, won ? WON_TITLE : LOST_TITLE);
  SetText(resultNote, opponentLeft ? OPPONENT_LEFT_NOTE : "");
  core::ShowOwner(resultNote, opponentLeft);
}

void MatchEndPanel::CurtainClosed() {
  SoccerGameManager* controller = Controller();
  if (controller) {
    core::ShowOwner(controller->views.leftScoreView, false);
    core::ShowOwner(controller->views.rightScoreView, false);
  }
  // Without a controller the match counts as not won, which leads to the disabled offer below.
  const bool won = controller && controller->IsPlayerWon;
  const core::AdvertPlacement* adverts = core::AdvertPlacement::Find(device());
  core::ShowOwner(doubleCoins, true);
  if (won && adverts && adverts->IsRewardedVideoAvailable()) {
    if (engine::Button* offer = doubleCoins.get()) offer->interactable = true;
    const int taken = core::profile::GetInt(device().prefs(), core::profile::DOUBLE_COIN);
    const auto today = engine::CivilFromTicks(device().app().LocalTicks());
    // The button was enabled just above, so a resting offer has to be switched off again here.
    if (today && OfferResting(taken, today->day)) DisableDoubleCoins();
  } else {
    DisableDoubleCoins();
  }
  SetText(winnercoins, core::CompactCoins(purse::WinReward(purse::StakeOfTheMatch())) + " coins");
  core::ShowOwner(winnercoins, true);
  Show(home, true);
  Show(share, true);
}

void MatchEndPanel::DisableDoubleCoins() {
  engine::Button* offer = doubleCoins.get();
  // CurtainClosed and showDoubledCoins can both reach this for one button; a second call only sets
  // the same values again.
  if (!offer) return;
  offer->interactable = false;
  if (auto* face = offer->gameObject().GetComponent<engine::Image>(); face && doublecoinsdisabledSprite)
    face->sprite = doublecoinsdisabledSprite;
  if (engine::Animator* attention = doubleCoinAnimator.get()) {
    attention->enabled = false;
    // Stopped mid-pulse, it would stay that size.
    attention->transform().SetLocalScale(glm::vec3(1.0f));
  }
}

void MatchEndPanel::OnDoubleCoinsClicked() {
  // The day is stored at the click, before the video is requested, so the rest does not depend on
  // the reward arriving.
  if (const auto today = engine::CivilFromTicks(device().app().LocalTicks()))
    core::profile::SetInt(device().prefs(), core::profile::DOUBLE_COIN, today->day);
  core::StopSound(core::AudioManager::GAME_OVER);
  if (core::AdvertPlacement* adverts = core::AdvertPlacement::Find(device()))
    adverts->showRewardedVideoToDoubleCoins();
}

void MatchEndPanel::showDoubledCoins(int32_t xp) {
  // The offer is taken: the control cannot pay twice.
  DisableDoubleCoins();
  // Widened before multiplying: a stake of 1,000,000,000 gives 4,000,000,000, which does not fit
  // in 32 bits.
  const int64_t doubled = 4 * static_cast<int64_t>(purse::StakeOfTheMatch());
  const int32_t balance = core::ChangeBalance(device().prefs(), core::profile::COINS, doubled);
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance)
    progression->UpdatePlayerCoins(balance);
  // Starting from 0 yields the payout alone, for the texts, where balance is the player's new
  // total.
  const int32_t shown = core::ChangedBalance(0, doubled);
  SetText(winnercoins, std::to_string(shown));
  showCoinRewardPanel(shown, xp);
}

void MatchEndPanel::showCoinRewardPanel(int32_t coins, int32_t /*xp: granted and shown elsewhere*/) {
  Show(adRewardedPanel, true);
  SetText(rewardMessage, "You have received " + std::to_string(coins) + " coins.");
  Invoke("PlayRewardedAudio", 0.5, [this] { PlayRewardedAudio(); });
}

void MatchEndPanel::PlayRewardedAudio() {
  core::PlaySound(core::AudioManager::PLAY_COIN_COLLECT);
}

void MatchEndPanel::OnCloseRewardedPanel() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(adRewardedPanel, false);
}

}  // namespace match
