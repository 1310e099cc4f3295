// The online match screen as players see it on a 450 x 800 phone: two devices meet through the in-memory
// room service and go through the screen's states; each is drawn to a PNG (under BREVANTA_PICTURES when
// set), and its shown texts must be readable, inside the screen and clear of one another, the bars clear
// of the pitch, and the game-over card must keep long names and two-digit scores apart.
#include "scenes/match_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/shot_planner.h"
#include "match/soccer_game_manager.h"
#include "platform/audio.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/pitch_tuning.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"
#include "support/harness.h"
#include "support/touch.h"

namespace scenes {
namespace {

using core::LevelManager;
using engine::Rect;
using match::SoccerGameManager;
namespace screen = match_screen;

constexpr int kWidth = 450;
constexpr int kHeight = 800;
constexpr double kFrame = 1.0 / 60.0;
// Names as long as players choose; the first player is on the left of the first device.
constexpr const char* kNames[] = {"Maximilian", "Bartholomew"};

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "match_screen";
}

// Whether two rectangles share more than a sliver.
bool Overlap(const Rect& a, const Rect& b) {
  const Rect both = a.Intersect(b);
  return both.width > 1 && both.height > 1;
}
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.xMin() >= outer.xMin() - 0.5f && inner.xMax() <= outer.xMax() + 0.5f &&
         inner.yMin() >= outer.yMin() - 0.5f && inner.yMax() <= outer.yMax() + 0.5f;
}

class MatchScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    support::HarnessOptions options;
    options.setUpDevice = [](engine::Device& device, int) {
      device.screen().width = kWidth;
      device.screen().height = kHeight;
      support::SetUpGame(device);
      device.LoadScene("menu");
    };
    harness_ = std::make_unique<support::Harness>(2, options);
    h().Advance(0.2);
    for (int i : {0, 1}) {
      core::profile::SetReturningPlayer(D(i).prefs(), kNames[i]);
    }
    std::filesystem::create_directories(PictureDir());
  }

  support::Harness& h() { return *harness_; }
  engine::Device& D(int i) { return h().device(i); }
  SoccerGameManager& C(int i) {
    SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(D(i));
    EXPECT_NE(controller, nullptr);
    return *controller;
  }
  int Actor(int i) { return h().client(i).localPlayer().actorNumber(); }
  engine::GameObject* Object(int i, std::string_view path) { return D(i).FindIncludingInactive(path); }
  bool Shown(int i, std::string_view path) {
    engine::GameObject* object = Object(i, path);
    return object && object->activeInHierarchy();
  }
  // The screen rectangle of the object at `path`, in screen pixels.
  Rect Area(int i, std::string_view path) {
    engine::GameObject* object = Object(i, path);
    EXPECT_NE(object, nullptr) << path;
    return object ? object->GetComponent<engine::RectTransform>()->screenRect() : Rect{};
  }
  // The screen height of the goal lines, the near one and the far one, at the height of the boards.
  std::pair<float, float> GoalLines(int i) {
    engine::Camera* camera = engine::Camera::main(D(i));
    const float a = camera->WorldToScreenPoint({0, pitch::kWallHeight, -pitch::kHalfLength}).y;
    const float b = camera->WorldToScreenPoint({0, pitch::kWallHeight, pitch::kHalfLength}).y;
    return {std::min(a, b), std::max(a, b)};
  }

  // Opens the match scene on device `i` in `mode`.
  void Open(int i, LevelManager::GameMode mode, const std::string& roomName = "") {
    LevelManager& settings = *LevelManager::instance.GetFor(D(i));
    settings.gameMode = mode;
    settings.roomName = roomName;
    D(i).LoadScene(kSoccerGameplayScene);
    h().Advance(0.5);
  }
  // Both devices leave any room and meet in a random match that the first player kicks off.
  void StartMatch() {
    for (int i : {0, 1}) {
      if (h().client(i).inRoom()) h().client(i).LeaveRoom(/*becomeInactive=*/false);
    }
    h().Advance(0.5);
    Open(0, LevelManager::GameMode::MULTIPLAYER);
    ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(0).inRoom(); }));
    // The first device's next draw of {0, 1} is the kick-off: 0 gives it to the first player.
    for (std::uint64_t seed = 1;; ++seed) {
      if (engine::Random(seed).Range(0, 2) == 0) {
        D(0).random().Reseed(seed);
        break;
      }
    }
    Open(1, LevelManager::GameMode::MULTIPLAYER);
    ASSERT_TRUE(h().AdvanceUntil([&] { return C(0).IsGameStarted && C(1).IsGameStarted; }));
  }
  // The goal of the player with `actor` reaches both devices, as the playing device's report does.
  void Goal(int actor) {
    for (int i : {0, 1}) {
      engine::DeviceScope scope(D(i));
      C(i).GoaledSoccer(actor);
    }
  }

  // The texts a player reads now: those shown in the topmost full-screen layer and the layers above it
  // (a shade dims everything below it).
  std::vector<engine::Text*> ReadTexts(int i) {
    engine::GameObject* root = Object(i, screen::kRoot);
    const auto& layers = root->transform().children();
    std::size_t first = 0;
    for (std::size_t k = 0; k < layers.size(); ++k) {
      engine::GameObject& layer = layers[k]->gameObject();
      const auto* shade = layer.GetComponent<engine::Image>();
      const auto* rect = layer.GetComponent<engine::RectTransform>();
      if (layer.activeSelf() && shade && !shade->sprite && rect->anchorMin() == glm::vec2(0) &&
          rect->anchorMax() == glm::vec2(1)) {
        first = k;
      }
    }
    std::vector<engine::Text*> texts;
    for (std::size_t k = first; k < layers.size(); ++k) {
      for (engine::Text* text : layers[k]->gameObject().GetComponentsInChildren<engine::Text>()) {
        if (!text->displayedText().empty()) texts.push_back(text);
      }
    }
    return texts;
  }
  static std::string Where(const engine::Text& text) {
    return text.gameObject().path() + " \"" + text.displayedText() + "\"";
  }
  // What would keep a player from reading the screen: texts too small, larger than their rectangles,
  // off the screen or over one another.
  std::vector<std::string> ReadingFaults(int i) {
    constexpr float kSmallestPixels = 14.0f;  // about 9 points on a phone
    const float scale = static_cast<float>(kWidth) / 720.0f;
    const Rect screenArea{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    const std::vector<engine::Text*> texts = ReadTexts(i);
    std::vector<std::string> faults;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const engine::Text& text = *texts[k];
      const glm::vec2 size = text.rectTransform()->size();
      const int smallest = text.resizeTextForBestFit ? text.resizeTextMinSize : text.fontSize;
      if (static_cast<float>(smallest) * scale < kSmallestPixels)
        faults.push_back(Where(text) + " is too small");
      // A text that shrinks to fit is checked at its largest size: long names must fit without shrinking
      // much, and a shrunk one fits by construction.
      if (text.preferredHeight() > size.y + 0.5f) faults.push_back(Where(text) + " is taller than its place");
      if (text.preferredWidth() > size.x + 0.5f && text.displayedText().find(' ') == std::string::npos)
        faults.push_back(Where(text) + " is wider than its place");
      const Rect area = text.rectTransform()->screenRect();
      if (!Inside(area, screenArea)) faults.push_back(Where(text) + " runs off the screen");
      for (std::size_t j = k + 1; j < texts.size(); ++j) {
        if (Overlap(area, texts[j]->rectTransform()->screenRect()))
          faults.push_back(Where(text) + " overlaps " + Where(*texts[j]));
      }
    }
    return faults;
  }

  // The shown pictures and texts drawn over the object at `path` (later in the canvas's drawing order,
  // outside the object itself) that cover part of it.
  std::vector<std::string> DrawnOver(int i, std::string_view path) {
    engine::GameObject* target = Object(i, path);
    EXPECT_NE(target, nullptr) << path;
    if (!target) return {};
    const Rect area = Area(i, path);
    std::vector<std::string> covers;
    bool passed = false;
    const std::function<void(engine::Transform&)> visit = [&](engine::Transform& node) {
      engine::GameObject& object = node.gameObject();
      if (!object.activeSelf()) return;
      if (&object == target) {
        passed = true;
        return;
      }
      if (passed) {
        for (engine::Graphic* graphic : object.GetComponents<engine::Graphic>()) {
          const auto* text = dynamic_cast<engine::Text*>(graphic);
          if (!graphic->enabled || graphic->color.a <= 0 || (text && text->displayedText().empty())) continue;
          if (Overlap(area, graphic->rectTransform()->screenRect())) covers.push_back(object.path());
        }
      }
      for (engine::Transform* child : node.children()) visit(*child);
    };
    visit(Object(i, screen::kRoot)->transform());
    return covers;
  }

  void Picture(int i, const std::string& state) {
    const auto file = PictureDir() / (state + ".png");
    ASSERT_EQ(engine::TakeScreenshot(D(i), file.string()), std::nullopt) << file;
  }
  // Draws the state and checks that it reads well.
  void Look(int i, const std::string& state) {
    SCOPED_TRACE(state);
    Picture(i, state);
    EXPECT_EQ(ReadingFaults(i), std::vector<std::string>{});
  }

 private:
  std::unique_ptr<support::Harness> harness_;
};

TEST_F(MatchScreen, EveryPathTheScreenPublishesNamesAnObjectOfTheBuiltScreen) {
  Open(0, LevelManager::GameMode::MULTIPLAYER);
  for (std::string_view path : screen::kPaths) EXPECT_NE(Object(0, path), nullptr) << path;
}

TEST_F(MatchScreen, EveryStateReadsWellAndTheBarsLeaveThePitchClear) {
  // Searching, alone in a random room.
  Open(0, LevelManager::GameMode::MULTIPLAYER);
  ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(0).inRoom(); }));
  h().Advance(0.5);
  ASSERT_TRUE(Shown(0, screen::kSearchingPanel));
  Look(0, "searching");
  h().client(0).LeaveRoom(/*becomeInactive=*/false);
  h().Advance(0.5);

  // The creator of a private room sees its code; a friend who types a code nobody uses is told so.
  Open(0, LevelManager::GameMode::CREATE_ROOM);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Shown(0, screen::kRoomCodePanel); }));
  h().Advance(0.5);
  Look(0, "room_code");
  const std::string code = h().client(0).currentRoom()->name();
  Open(1, LevelManager::GameMode::JOIN_ROOM, code == "1000" ? "1001" : "1000");
  ASSERT_TRUE(h().AdvanceUntil([&] { return Shown(1, screen::kJoinFailedPanel); }));
  h().Advance(0.5);
  Look(1, "join_failed");

  StartMatch();
  h().Advance(0.3);
  Look(0, "kickoff_first");
  Look(1, "kickoff_second");
  ASSERT_TRUE(h().AdvanceUntil([&] { return C(0).isPlayerTurn && !C(0).isPlayerStriked; }));
  h().Advance(0.5);
  Look(0, "your_turn");
  Look(1, "opponents_turn");
  for (int i : {0, 1}) {
    // The top bar ends above the far goal line: the goal mouth and the keeper in front of it stay in view.
    EXPECT_GE(Area(i, "Match/Top Bar").yMin(), GoalLines(i).second) << i;
  }

  // Aiming: a disc pulled back and held shows the dots on both screens.
  using Kind = engine::PointerEvent::Kind;
  const std::optional<match::PlannedShot> shot =
      match::PlanShot(C(0).pucks, C(0).playerType, {0.0f, 0.0f, pitch::kHalfLength + 0.5f});
  ASSERT_TRUE(shot.has_value());
  engine::Camera* camera = engine::Camera::main(D(0));
  const auto press = [&](Kind kind, glm::vec3 at) {
    D(0).input().InjectPointer({kind, glm::vec2(camera->WorldToScreenPoint(at))});
    h().Advance(kFrame);
  };
  press(Kind::kDown, shot->disc);
  for (int k = 1; k <= 5; ++k)
    press(Kind::kMove, glm::mix(shot->disc, shot->finger, static_cast<float>(k) / 5));
  h().Advance(0.3);
  ASSERT_TRUE(C(0).trajectory->activeSelf());
  ASSERT_TRUE(C(1).trajectory->activeSelf());
  Look(0, "aiming");
  Look(1, "opponent_aiming");
  press(Kind::kUp, shot->finger);
  h().Advance(0.1);

  // The waiting banner on the watching device, below the near goal line.
  {
    engine::DeviceScope scope(D(1));
    C(1).WaitingForOpponent();
  }
  h().Advance(0.5);
  ASSERT_TRUE(Shown(1, screen::kWaitingBanner));
  Look(1, "waiting_banner");
  EXPECT_LE(Area(1, screen::kWaitingBanner).yMax(), GoalLines(1).first);

  Goal(Actor(0));
  h().Advance(0.4);
  ASSERT_TRUE(Shown(0, screen::kGoalBanner));
  Look(0, "goal");

  // A new match that the opponent leaves; the one who left then loses the connection.
  StartMatch();
  h().Advance(0.5);
  h().client(1).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Shown(0, screen::kOpponentLeft); }, 2));
  h().Advance(0.3);
  Look(0, "opponent_left");
  h().client(1).Disconnect();
  h().Advance(0.5);
  ASSERT_TRUE(Shown(1, screen::kDisconnectedPanel));
  Look(1, "disconnected");
}

TEST_F(MatchScreen, TheOpponentLeftNoticeGivesWayToTheGameOverCardAndTheDisconnectPanel) {
  StartMatch();
  h().Advance(0.5);
  h().client(1).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Shown(0, screen::kOpponentLeft); }, 2));
  // A second later the player who stayed has won; the avatars glide onto the card.
  h().Advance(2.5);
  ASSERT_TRUE(Shown(0, screen::kGameOverPanel));
  Look(0, "opponent_left_game_over");
  EXPECT_EQ(engine::ShownText(*Object(0, screen::kPlayerGameOverName)), kNames[0]);
  EXPECT_EQ(engine::ShownText(*Object(0, screen::kOpponentGameOverName)), kNames[1]);
  for (std::string_view part : {screen::kPlayerGameOverName, screen::kOpponentGameOverName,
                                screen::kWinnerScore, screen::kLoserScore, screen::kHome}) {
    EXPECT_EQ(DrawnOver(0, part), std::vector<std::string>{}) << part;
  }

  // The same player then loses the connection: the disconnect panel offers RECONNECT and HOME.
  h().client(0).Disconnect();
  h().Advance(0.5);
  ASSERT_TRUE(Shown(0, screen::kDisconnectedPanel));
  Look(0, "opponent_left_disconnected");
  for (std::string_view control : {screen::kReconnect, screen::kDisconnectedHome}) {
    EXPECT_EQ(DrawnOver(0, control), std::vector<std::string>{}) << control;
    const engine::ClickPoint click = engine::ClickTarget(*Object(0, control));
    EXPECT_TRUE(click) << control << ": " << click.refusal;
  }
  // A tap on RECONNECT reaches it: the panel goes and the device is back on the service.
  ASSERT_TRUE(support::Tap(h(), 0, screen::kReconnect));
  EXPECT_FALSE(Shown(0, screen::kDisconnectedPanel));
  EXPECT_TRUE(h().AdvanceUntil([&] { return h().client(0).isConnected(); }, 2));
}

TEST_F(MatchScreen, TheGameOverCardKeepsLongNamesAndTwoDigitScoresApart) {
  StartMatch();
  for (int i : {0, 1}) C(i).noOfRounds = 19;  // first to ten
  // 9-9, then the first player's tenth.
  for (int goal = 0; goal < 18; ++goal) Goal(Actor(goal % 2));
  ASSERT_FALSE(C(0).isGameOver);
  Goal(Actor(0));
  ASSERT_TRUE(C(0).isGameOver && C(1).isGameOver);
  h().Advance(2.0);  // the avatars have glided to the card and the winner shows its tag

  for (int i : {0, 1}) {
    const std::string state = i == 0 ? "gameover_win" : "gameover_loss";
    SCOPED_TRACE(state);
    Look(i, state);
    EXPECT_EQ(engine::ShownText(*Object(i, screen::kWinnerScore)), "10");
    EXPECT_EQ(engine::ShownText(*Object(i, screen::kLoserScore)), "9");
    // The winner, the first player, heads the left column on both devices.
    const std::string_view winnerName = i == 0 ? screen::kPlayerGameOverName : screen::kOpponentGameOverName;
    const std::string_view loserName = i == 0 ? screen::kOpponentGameOverName : screen::kPlayerGameOverName;
    EXPECT_EQ(engine::ShownText(*Object(i, winnerName)), kNames[0]);
    EXPECT_EQ(engine::ShownText(*Object(i, loserName)), kNames[1]);
    const Rect card = Area(i, screen::kGameOverCard);
    const std::string_view parts[] = {winnerName,
                                      loserName,
                                      screen::kWinnerScore,
                                      screen::kLoserScore,
                                      i == 0 ? screen::kLeftWinnerTag : screen::kRightWinnerTag,
                                      screen::kHome};
    for (std::string_view part : parts) {
      ASSERT_TRUE(Shown(i, part)) << part;
      EXPECT_TRUE(Inside(Area(i, part), card)) << part << " lies outside the card";
      for (std::string_view other : parts) {
        if (part < other) {
          EXPECT_FALSE(Overlap(Area(i, part), Area(i, other))) << part << " and " << other;
        }
      }
    }
    EXPECT_LT(Area(i, winnerName).xMax(), Area(i, loserName).xMin()) << "the winner's column is on the left";
    const engine::ClickPoint home = engine::ClickTarget(*Object(i, screen::kHome));
    EXPECT_TRUE(home) << "a tap reaches HOME: " << home.refusal;
  }
}

}  // namespace
}  // namespace scenes

namespace scenes {
namespace {

// The extras of the screen: the controls' row, the chat panel (a private match's, with the free box) and
// both bubbles, the freeze field and its frost, the quit dialog before and after the start, and the end
// card once its curtain has closed.
TEST_F(MatchScreen, TheExtrasReadWellAndTheirControlsCanBeTapped) {
  Open(0, LevelManager::GameMode::MULTIPLAYER);
  ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(0).inRoom(); }));
  h().Advance(0.3);
  ASSERT_TRUE(support::Tap(h(), 0, screen::kSearchingQuit));
  Look(0, "quit_searching");
  ASSERT_TRUE(support::Tap(h(), 0, screen::kQuitCancel));
  h().client(0).LeaveRoom(/*becomeInactive=*/false);
  h().Advance(0.5);

  StartMatch();
  ASSERT_TRUE(h().AdvanceUntil([&] { return C(0).isPlayerTurn && !C(0).isPlayerStriked; }));
  for (std::string_view control : {screen::kQuit, screen::kChat}) {
    EXPECT_EQ(DrawnOver(0, control), std::vector<std::string>{}) << control;
    EXPECT_TRUE(support::Tappable(D(0), control)) << control;
  }
  EXPECT_TRUE(support::Tappable(D(1), screen::kFreeze)) << "during the opponent's turn";
  // The waiting banner sits above the row, which stays in sight under it.
  {
    engine::DeviceScope scope(D(1));
    C(1).WaitingForOpponent();
  }
  h().Advance(0.5);
  Look(1, "waiting_banner_over_controls");
  for (std::string_view control : {screen::kQuit, screen::kChat, screen::kFreeze})
    EXPECT_EQ(DrawnOver(1, control), std::vector<std::string>{}) << control;

  ASSERT_TRUE(support::Tap(h(), 1, screen::kChat));
  Look(1, "chat_panel");
  ASSERT_TRUE(support::Tap(h(), 1, "Match/Chat Panel/Card/Lines/Line 4"));
  ASSERT_TRUE(support::Tap(h(), 0, screen::kChat));
  ASSERT_TRUE(support::Tap(h(), 0, "Match/Chat Panel/Card/Lines/Line 2"));
  h().Advance(0.4);
  ASSERT_TRUE(Shown(0, screen::kLeftBubble) && Shown(0, screen::kRightBubble));
  Look(0, "chat_bubbles");
  ASSERT_TRUE(support::Tap(h(), 1, screen::kFreeze));
  h().Advance(0.3);
  ASSERT_TRUE(Shown(0, screen::kFreezeFieldSecond));
  Look(0, "freeze_field");
  Look(1, "freeze_field_own_goal");
  ASSERT_TRUE(support::Tap(h(), 0, screen::kQuit));
  Look(0, "quit_in_play");
  ASSERT_TRUE(support::Tap(h(), 0, screen::kQuitCancel));

  Goal(Actor(0));
  Goal(Actor(0));
  h().Advance(2.0);
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    Look(i, i == 0 ? "end_card_win" : "end_card_loss");
    ASSERT_TRUE(Shown(i, screen::kDoubleCoins));
    EXPECT_FALSE(support::Tappable(D(i), screen::kDoubleCoins)) << "no video on this device";
    for (std::string_view part :
         {screen::kWinnerCoins, screen::kDoubleCoins, screen::kHome, screen::kResultTitle})
      EXPECT_TRUE(Inside(Area(i, part), Area(i, screen::kGameOverCard))) << part;
  }
  {
    engine::DeviceScope scope(D(0));
    C(0).showCoinRewardPanel(200, 20);
  }
  h().Advance(0.3);
  Look(0, "reward_panel");
}

}  // namespace
}  // namespace scenes
