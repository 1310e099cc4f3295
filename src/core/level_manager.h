#pragma once
// The match settings: the player's choices carried from the menu into a match scene (mode, stake, city,
// room code) and the game's tunable numbers. Created by the menu scene; the first copy survives every
// scene change and later copies remove themselves at creation. Nothing here is persisted except the two
// rate-us keys of the profile.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace core {

class LevelManager : public engine::Component {
 public:
  enum class GameMode : int32_t {
    MULTIPLAYER = 0,   // online match against a random opponent at the city's stake
    JOIN_ROOM = 1,     // private match: join the room whose code the player typed
    CREATE_ROOM = 2,   // private match: create a room and wait for a friend
    HELP_MODE = 3,     // tutorial; no launcher sets it
    OFFLINE_MODE = 4,  // two-player carrom on one device
  };

  // The stake of one online match, in coins. Unscoped because it is an amount: `gameBet` holds one as
  // a plain integer and callers do arithmetic with it.
  enum Bet : int32_t {
    NO_BET = 0,
    BET_250 = 250,
    BET_500 = 500,
    BET_2500 = 2500,
    BET_5K = 5000,
    BET_10K = 10000,
    BET_50K = 50000,
  };

  // The venue of an online match; it fixes the stake and the scene's decoration.
  enum class City : int32_t {
    DELHI = 0,
    DUBAI = 1,
    LONDON = 2,
    THAILAND = 3,
    SYDNEY = 4,
    NEWYORK = 5,
  };

  // Coin amounts, unscoped for the same reason as Bet.
  enum Reward : int32_t {
    OFFLINE_WIN_COINS = 250,
    // Declared only: a rewarded video actually credits the advert manager's own amount.
    WATCH_VIDEO_COINS = 500,
  };

  // The surviving instance of the running device.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<LevelManager*> instance;
  static LevelManager* getInstance() { return instance; }

  // Written by the launchers just before they load a match scene; read by the match at its start.
  GameMode gameMode = GameMode::MULTIPLAYER;
  int32_t gameBet = BET_250;
  City city = City::DELHI;
  std::string roomName;  // only meaningful while gameMode is JOIN_ROOM

  // The striker catalogue's images for the carrom modes, indexed by striker index (scene data).
  std::vector<engine::Sprite> strikers;
  // The local player's picture for this run (a chosen avatar or the social-network photo), and the
  // social-network photo once downloaded; empty sprites until then.
  engine::Sprite playerAvatar;
  engine::Sprite playerFacebookAvatar;

  // Tunables; the scene may set other values.
  float turnTime = 30;
  float opponentWaitingTime = 5;
  int32_t disconnectTime = 30000;  // milliseconds
  bool refundDisconnectCoins = false;
  int32_t rainIntervals = 5;
  int32_t initialMaxCoins = 7500;
  int32_t initilaMaxGems = 10;  // (sic) the name other code knows it by
  int32_t initialMinCoins = 500;

  // The rate-us prompt.
  bool canShowRateUsPanel = true;
  bool showRateUsFlag = false;
  int32_t rateUsIntervals = 0;  // days, measured between day-of-month numbers

  void setGameMode(GameMode mode) { gameMode = mode; }
  void setGameBet(int32_t bet) { gameBet = bet; }

  void SetPlayerImage(engine::Sprite sprite) { playerAvatar = std::move(sprite); }
  const engine::Sprite& GetPlayerImage() const { return playerAvatar; }
  void SetPlayerFacebookImage(engine::Sprite sprite) { playerFacebookAvatar = std::move(sprite); }
  const engine::Sprite& GetPlayerFacebookImage() const { return playerFacebookAvatar; }

  // Arms the prompt after a won online match, unless the player has already rated.
  void showRateUs();
  // The prompt's gate; when it opens it stores today's day of the month under "last_day".
  bool canShowRateUs();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace core
