#include "soak/soak_player.h"

#include <functional>
#include <string_view>

#include "app/device_fleet.h"
#include "app/game_setup.h"
#include "app/soccer_scripted_player.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "core/scene_names.h"
#include "match/network_room_manager.h"
#include "match/soccer_game_manager.h"
#include "platform/engine.h"
#include "platform/multiplayer/network_client.h"
#include "support/touch.h"

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;
using match::NetworkRoomManager;
using match::SoccerGameManager;

// Longest waits, in seconds of the device's clock (which keeps to the wall clock here). The opponent's
// turn is its 30-second clock and the settle of its shot; meeting may take the search and a service that
// is being started again.
constexpr double kMeetSeconds = 120;
constexpr double kTurnWaitSeconds = 45;
constexpr double kSettleSeconds = 30;

class Player {
 public:
  Player(const PlayerPlan& plan, std::mutex& tickLock, std::atomic<int>& turns)
      : plan_(plan), tickLock_(tickLock), turns_(turns) {
    out_.index = plan.index;
    out_.refund = plan.refund;
  }

  ~Player() {
    // The device goes under the lock too: its font renderer lets go of process-wide state.
    std::lock_guard lock(tickLock_);
    fleet_.reset();
  }

  PlayerOutcome Play() {
    const auto start = Clock::now();
    SetUp();
    Run(start);
    out_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out_;
  }

 private:
  engine::Device& D() { return fleet_->device(0); }
  SoccerGameManager* C() { return SoccerGameManager::Instance.GetFor(D()); }
  NetworkRoomManager* R() { return D().FindObjectOfType<NetworkRoomManager>(); }
  static bool Shown(const engine::Ref<engine::GameObject>& object) {
    return object.get() && object.get()->activeSelf();
  }
  bool Disconnected() {
    NetworkRoomManager* rooms = R();
    return rooms && Shown(rooms->disconnectedPanel);
  }
  bool Over() {
    SoccerGameManager* c = C();
    return c && c->isGameOver;
  }
  bool Ended() { return Over() || Disconnected(); }
  int Profile(const core::profile::IntKey& key) { return core::profile::GetInt(D().prefs(), key); }

  void SetUp() {
    app::FleetOptions options;
    options.roomsAddress = plan_.roomsAddress;
    options.frameSeconds = plan_.frameSeconds;
    options.tickLock = &tickLock_;
    std::lock_guard lock(tickLock_);
    fleet_ = std::make_unique<app::DeviceFleet>(options);
    engine::DeviceOptions device;
    device.name = "soak-" + std::to_string(plan_.index);
    device.seed = plan_.seed + static_cast<std::uint64_t>(plan_.index);
    device.logger = plan_.log;
    app::SetUpGame(fleet_->Add(std::move(device)), {.headless = true, .adverts = false});
    engine::DeviceScope scope(D());
    core::profile::SetReturningPlayer(D().prefs(), "Soak" + std::to_string(plan_.index));
    D().LoadScene(core::scene::kMenu);
  }

  bool Tap(std::string_view path) {
    {
      std::lock_guard lock(tickLock_);
      if (!support::Tappable(D(), path)) return false;
    }
    return support::Tap(*fleet_, 0, path);  // its frames take the lock themselves
  }

  bool AdvanceUntil(const std::function<bool()>& done, double seconds) {
    return fleet_->AdvanceUntil(done, seconds);
  }

  void Run(Clock::time_point start) {
    const auto late = [&] { return Clock::now() - start > plan_.limit; };
    fleet_->Advance(1.0);
    if (core::LevelManager* settings = core::LevelManager::instance.GetFor(D()))
      settings->refundDisconnectCoins = plan_.refund;
    out_.coinsBefore = Profile(core::profile::COINS);
    out_.gemsBefore = Profile(core::profile::GEMS);
    out_.xpBefore = Profile(core::profile::XP);
    if ((!Tap("Menu/Main Panel/Play Online") && !Tap("Menu/Tutorial Panel/Play Online")) ||
        !Tap("Menu/City Selection/Cities/Delhi")) {
      out_.timedOut = true;
      out_.note = "could not launch a random match from the menu";
      return Finish();
    }
    const auto started = [&] {
      SoccerGameManager* c = C();
      if (c && plan_.rounds > 0) c->noOfRounds = plan_.rounds;  // set before the first goal can be scored
      return (c && c->IsGameStarted) || Disconnected();
    };
    out_.launched = AdvanceUntil([&] { return C() != nullptr; }, 10);
    if (!AdvanceUntil(started, kMeetSeconds)) {
      // Waiting alone is no fault when nobody else searches any more (an odd player out after a
      // restart); the verdict tells that from players who searched together and never met.
      out_.alone = true;
      out_.note = "no opponent came";
      return Finish();
    }
    if (SoccerGameManager* c = C(); c && c->IsGameStarted) {
      out_.met = true;
      engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(D());
      if (const auto* room = client.currentRoom()) out_.room = room->name();
    }

    app::SoccerScriptedMatch match(*fleet_);
    while (out_.met && !Ended()) {
      if (late()) {
        out_.timedOut = true;
        out_.note = "the match neither ended nor broke off within the limit";
        break;
      }
      if (out_.turns >= app::SoccerScriptedMatch::kMostTurns) {
        out_.turnLimit = true;
        break;
      }
      // The opponent's turn is played on another thread: wait for ours, or for the end.
      if (!AdvanceUntil([&] { return Ended() || match.TurnHolder().has_value(); }, kTurnWaitSeconds))
        continue;
      if (Ended()) break;
      const app::SoccerScriptedMatch::Turn turn = match.PlayTurn(/*waitSeconds=*/1, kSettleSeconds);
      if (turn.shooter) {
        ++out_.turns;
        ++turns_;
      }
    }
    if (out_.met && !out_.timedOut && !out_.turnLimit) {
      // Whatever is still on its way settles: a goal after the whistle, the payout, the refund.
      fleet_->Advance(2.0);
    }
    Finish();
  }

  void Finish() {
    if (SoccerGameManager* c = C()) {
      out_.over = c->isGameOver;
      out_.won = c->isGameOver && c->IsPlayerWon;
      out_.deducted = c->deductedCoins;
      out_.playerScore = c->playerScore;
      out_.opponentScore = c->opponentScore;
      out_.winningScore = c->WinningScore();
      out_.stake =
          core::LevelManager::instance.GetFor(D()) ? core::LevelManager::instance.GetFor(D())->gameBet : 0;
    }
    if (NetworkRoomManager* rooms = R()) {
      out_.disconnected = Shown(rooms->disconnectedPanel);
      out_.opponentLeft = Shown(rooms->disconnect);
      if (out_.disconnected && rooms->errorText.get()) out_.cause = rooms->errorText.get()->text;
    }
    if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance.GetFor(D())) {
      out_.winXp = progression->WIN_MATCH_XP;
      out_.lostXp = progression->LOST_MATCH_XP;
    }
    // Read before leaving: back in the menu a level-up may pay its own bonus.
    out_.coinsAfter = Profile(core::profile::COINS);
    out_.gemsAfter = Profile(core::profile::GEMS);
    out_.xpAfter = Profile(core::profile::XP);
    // And leave, as a player does: the room is given up and the menu comes back.
    if (out_.over && !out_.disconnected && Tap("Match/Game Over Panel/Home")) fleet_->Advance(1.0);
  }

  const PlayerPlan& plan_;
  std::mutex& tickLock_;
  std::atomic<int>& turns_;
  std::unique_ptr<app::DeviceFleet> fleet_;
  PlayerOutcome out_;
};

}  // namespace

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlayerOutcome, index, refund, room, skipped, launched, alone,
                                                met, over, won, opponentLeft, disconnected, cause, deducted,
                                                timedOut, turnLimit, playerScore, opponentScore, winningScore,
                                                stake, coinsBefore, coinsAfter, gemsBefore, gemsAfter,
                                                xpBefore, xpAfter, winXp, lostXp, turns, seconds, note)

nlohmann::json ToJson(const PlayerOutcome& outcome) {
  return outcome;
}

std::optional<PlayerOutcome> OutcomeFromJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  try {
    return json.get<PlayerOutcome>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

PlayerOutcome PlayOneMatch(const PlayerPlan& plan, std::mutex& tickLock, std::atomic<int>& turns) {
  Player player(plan, tickLock, turns);
  return player.Play();
}

}  // namespace soak
