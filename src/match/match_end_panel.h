#pragma once
// The end of an online match once the game-over curtain has closed: the card says from this player's side
// how the match went (and that the opponent left, when they did), shows the coins line, the home and share
// controls, and to a winner the double-coins offer: a rewarded video that pays four times the stake. The
// offer rests for a day either side of the day of the month on which it was last taken, and is shown
// disabled (its grey picture, its attention animation stopped) after a loss or without a video.
//
// It lives on the match controller's object; the controller reports the outcome and the advert manager's
// rewards reach it through the controller.

#include <cstdint>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace match {

class SoccerGameManager;

class MatchEndPanel : public engine::Component {
 public:
  static constexpr std::string_view WON_TITLE = "YOU WON";
  static constexpr std::string_view LOST_TITLE = "YOU LOST";
  static constexpr std::string_view OPPONENT_LEFT_NOTE = "Your opponent left the match.";

  // ---- scene data
  engine::Ref<engine::Button> doubleCoins;
  engine::Sprite doublecoinsdisabledSprite;
  engine::Ref<engine::Animator> doubleCoinAnimator;
  engine::Ref<engine::Text> winnercoins;
  engine::Ref<engine::GameObject> home;
  engine::Ref<engine::GameObject> share;
  engine::Ref<engine::GameObject> adRewardedPanel;
  engine::Ref<engine::Text> rewardMessage;
  engine::Ref<engine::Text> resultTitle;  // the card's title: this player's outcome
  engine::Ref<engine::Text> resultNote;   // under it: why, when the opponent left

  // The match has ended for this device (before the curtain): the card's title and note.
  void ShowResult(bool won, bool opponentLeft);
  // The curtain has closed: the offer, the coins line, home and share.
  void CurtainClosed();
  void OnDoubleCoinsClicked();
  void showDoubledCoins(int32_t xp);
  void showCoinRewardPanel(int32_t coins, int32_t xp);
  void PlayRewardedAudio();
  void OnCloseRewardedPanel();
  // The offer can no longer be taken: its control off, its grey picture, its animation stopped.
  void DisableDoubleCoins();

  // Whether an offer taken on day `takenDay` of a month rests on day `today` (within one day; days 30
  // and 1 are 29 apart).
  static bool OfferResting(int takenDay, int today);

 private:
  SoccerGameManager* Controller() const;
};

}  // namespace match
