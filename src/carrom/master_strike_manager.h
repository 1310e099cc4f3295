#pragma once
// The controller of the daily challenge ("CarromMasterStrike"): three coins at spots drawn at random, three
// strikes, paid in coins or gems by how many were pocketed. A round may start once every 24 hours, counted
// from the moment the last one started; until then the scene shows a countdown instead of the play control.
//
// The striker, its slider and the pockets are the carrom board's own components. Without a carrom match
// in the scene they find their gates here: the slider moves while `canMoveStriker`, and the striker and
// its animator read and write `isPlayerTurn`, which a shot closes and the striker's return opens. The
// striker aims only while a round is under way (between PlayFree and the end check), so neither the
// countdown nor a finished round can be played on.
//
// The scene data sets every reference below; any may be absent, which makes its step do nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile_keys.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace carrom {

class OfflineStriker;
class StrikerMover;

enum class RewardType : int32_t { NONE = 0, COINS = 1, GEMS = 2 };

class MasterStrikeManager : public engine::Component {
 public:
  // What the round pays; one per round.
  struct Reward {
    RewardType type = RewardType::NONE;
    int32_t amount = 0;
  };

  static constexpr const core::profile::TextKey& KEY_TIME = core::profile::MASTER_STRIKE_TIME;
  static constexpr int64_t TICKS_PER_MILLISECOND = 10'000;
  static constexpr std::string_view DESTROY_COIN = "DestroyPocketedCoin";
  static constexpr std::string_view HELP_PREFIX = "Plot all coins using ";
  static constexpr std::string_view HELP_SUFFIX = " strike";
  static constexpr std::string_view REWARD_PREFIX = "You have earned ";

  // The running controller of the device, while its scene lives. The pockets report to it.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<MasterStrikeManager*> Instance;

  // ---- the clock
  int64_t lasttime = 0;                  // the start of the last round, in ticks
  int64_t waitMiliSeconds = 86'400'000;  // (sic) 24 hours

  // ---- the board (scene data)
  std::string puck;                                                                  // the coin template
  std::vector<engine::Ref<engine::GameObject>> firstPucks, secondPucks, thirdPucks;  // candidate spots
  std::vector<engine::Ref<engine::Rigidbody2D>> pucks;                               // the coins, in order

  // ---- the round
  int chance = 0;  // strikes left
  int goaled = 0;  // coins pocketed
  Reward reward;
  bool isShownRewarded = false;
  bool showHelpTimerPanel = true;
  bool canMoveStriker = true;  // the slider's gate
  bool isPlayerTurn = true;    // the striker's shot gate: closed by a shot, opened by its return

  // ---- the striker (scene data)
  engine::Ref<OfflineStriker> striker;
  engine::Ref<engine::GameObject> playerStriker;
  engine::Ref<engine::GameObject> strikerMoverDown;
  engine::Ref<StrikerMover> downStrikerMover;  // cached at creation from the slider
  engine::Ref<engine::Rigidbody2D> ballRB;     // cached at creation from the striker
  std::vector<engine::Sprite> strikerSprites;  // used when the match settings carry no catalogue

  // ---- the strike icons (scene data)
  std::vector<engine::Ref<engine::Image>> chanceSprites;
  engine::Color chanceAvaibale = engine::Color::White();                     // (sic)
  engine::Color chanceUnAvaibale = engine::Color(0.35f, 0.35f, 0.4f, 0.5f);  // (sic)

  // ---- the help panel's figures (scene data)
  int32_t minCoins = 500;
  int32_t maxCoins = 7500;
  int32_t maxGems = 25;

  // ---- panels and texts (scene data)
  engine::Ref<engine::GameObject> helpPanel, timerPanel, rewardedPanel, overflowInfoPanel;
  engine::Ref<engine::Text> helpMessage, timer, rewardMessage, maxCoinsText, maxGemText, minCoinsText,
      initialMaxCoinsText, initialMaxGemText, initialMinCoinsText, overFlowMaxCoinsText, overFlowMaxGemText,
      overFlowMinCoinsText;

  // "5h 07m 09s": hours plain, minutes and seconds with two digits, from a remaining time in milliseconds.
  static std::string CountdownText(int64_t remainingMilliseconds);

  // Milliseconds since the last round started, by the local clock (64-bit, truncated).
  int64_t ElapsedMilliseconds() const;
  // More than 24 hours have passed since the last round started.
  bool isMasterStrikeReady() const;
  // A round is under way: the striker may be aimed (when its own gate is open too).
  bool IsPlaying() const { return playing_; }
  // The striker components' gate in this scene.
  bool ShotGateOpen() const { return playing_ && isPlayerTurn; }

  // ---- calls from the pockets and the striker animator
  void GoaledPuck(engine::GameObject& object);
  bool AllPucksStopped();
  // After a strike has come to rest: the reward from the coins pocketed, one strike used, the end check.
  void SetPlayerInitialReward();
  void FinishedChance();
  void IsMasterStrikeOver();

  // ---- controls
  void PlayFree();
  void CollectReward();
  void GoToHome();
  void PlayAgain();

  void showHelpPanel();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void PlaceCoins();
  void ShowStrikerDesign();
  void ShowUserRewards();
  std::string HelpText() const;

  bool playing_ = false;
  bool collected_ = false;
};

}  // namespace carrom
