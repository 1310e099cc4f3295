// The daily challenge on the real "CarromMasterStrike" scene at a phone's size, on the manual frame clock
// and a local clock the test sets. The player acts through pointer events only: controls are tapped, the
// slider dragged, the striker pressed, pulled and released. Where a coin must fall, the fixture lays it
// over a pocket while a strike rolls and the pocket takes it as it takes any coin.

#include <gtest/gtest.h>

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/scripted_player.h"
#include "carrom/hole_handler.h"
#include "carrom/master_strike_manager.h"
#include "carrom/master_strike_striker_animator.h"
#include "carrom/offline_striker.h"
#include "carrom/striker_mover.h"
#include "core/profile_keys.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/master_strike_screen.h"
#include "scenes/menu_screen.h"
#include "support/game_device.h"

namespace carrom::testing {
namespace {

namespace paths = scenes::master_strike_screen;
namespace objects = scenes::master_strike_objects;
namespace profile = core::profile;
using Kind = engine::PointerEvent::Kind;

// Plays the daily challenge from opening to payout and checks that it opens again only after more
// than a day. Frames move the play forward, while the local date stands still until a test sets
// it. ChallengeDevice holds the device and that clock and turns gestures into pointer events; the
// fixture shares one instance within a suite and puts profile, date and scene back before each
// test. A round runs from StartRound through the strikes to the reward, and the parameterised
// tests send the day limit and the payouts down that same path.
constexpr double kFrame = 1.0 / 60.0;
// Clock values are ticks of 100 nanoseconds, so a span in milliseconds must be multiplied by this
// before it is added to or taken from one.
constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kDayMs = 86'400'000;

// The conversion's result is dereferenced without a check, so pass only dates that exist in the
// calendar.
int64_t TicksOf(int year, int month, int day, int hour = 12) {
  return *engine::TicksFromCivil({year, month, day, hour, 0, 0, 0});
}

class ChallengeDevice {
 public:
  ChallengeDevice()
      : clock(std::make_shared<engine::ManualLocalClock>(TicksOf(2026, 12, 24))), device(Options()) {
    support::SetUpGame(device);
    SetUpPlayer();
    Load("menu");
  }
  // A player who has a name and has finished the tutorial, as the menu's own mark expects.
  void SetUpPlayer() {
    profile::SetReturningPlayer(device.prefs(), "Ada");
    profile::SetInt(device.prefs(), profile::SHOW_HELP, 0);
  }

  // Runs from the constructor's initialiser list while device is still being built, so it may read
  // clock but must not touch device.
  engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.name = "challenge";
    options.screen.width = 450;
    options.screen.height = 800;
    options.logger = engine::Logger::Create("challenge", engine::LogLevel::warn);
    // The clock goes in through the app, which is how a later clock->Set changes the day that the
    // challenge sees.
    options.app = engine::App::Create(options.logger, clock);
    return options;
  }

  void Load(std::string_view scene) {
    device.LoadScene(scene);
    device.Tick(kFrame);
    device.Tick(kFrame);
    // Dropped last, so the sounds a scene starts while it opens are not taken for the result of a
    // test's first gesture.
    Sounds();
  }
  void LoadChallenge() { Load(scenes::kCarromMasterStrikeScene); }

  MasterStrikeManager& c() {
    MasterStrikeManager* controller = MasterStrikeManager::Instance.GetFor(device);
    EXPECT_NE(controller, nullptr) << "the challenge scene publishes its controller";
    return *controller;
  }
  engine::GameObject& Striker() { return *device.Find(objects::kStriker); }
  engine::GameObject& Slider() { return *device.Find(objects::kSlider); }
  MasterStrikeStrikerAnimator& Animator() { return *Striker().GetComponent<MasterStrikeStrikerAnimator>(); }

  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += kFrame) {
      if (done()) return true;
      device.Tick(kFrame);
    }
    return done();
  }

  // When no screen point is found the gesture is sent to (0, 0), a corner of the screen; no
  // failure is reported here, so the test's own checks have to notice.
  glm::vec2 Screen(const glm::vec3& world) {
    return app::ScreenPointOf(device, world).value_or(glm::vec2(0.0f));
  }
  // One event and one frame: each step of a drag is handled in a frame of its own, unlike Tap,
  // which queues down and up together.
  void Pointer(Kind kind, const glm::vec3& world) {
    device.input().InjectPointer({kind, Screen(world)});
    device.Tick(kFrame);
  }
  // Presses the striker, pulls it by `pull` and lets go.
  void Shoot(glm::vec2 pull) {
    // Read once before the press, so the steps count from one point: a pull of 0.5 advances by
    // 0.0625 a frame. The striker leaves against the pull, so pulling towards +x sends it towards
    // -x.
    const glm::vec3 at = Striker().transform().position();
    Pointer(Kind::kDown, at);
    for (int i = 1; i <= 8; ++i)
      Pointer(Kind::kMove, at + glm::vec3(pull * (static_cast<float>(i) / 8.0f), 0.0f));
    Pointer(Kind::kUp, at + glm::vec3(pull, 0.0f));
  }
  // Drags the slider's handle to world x `x`.
  void Slide(float x) {
    // The target x is a place on the board and not a distance, while the handle's own y and z are
    // kept. The callback runs the frames, so the slider follows the drag gradually.
    const glm::vec3 handle = Slider().transform().position();
    app::Drag(device, Screen(handle), Screen({x, handle.y, handle.z}), 10, [&] { device.Tick(kFrame); });
  }
  // A gentle strike along the baseline that touches no coin, `drops` coins falling into pockets while it
  // rolls; then the board settles and the striker is back on its baseline.
  void Strike(int drops, float side = 1.0f) {
    // The pull has no y part, which keeps the shot on the baseline and off the coins. Side 1 sends
    // the striker left, side -1 right.
    Shoot({0.5f * side, 0.0f});
    // Pockets are taken from 2 upwards and DropCoin wraps the number, so a third coin would go to
    // 4 % 4 = 0.
    for (int k = 0; k < drops; ++k) DropCoin(k + 2);
    EXPECT_TRUE(AdvanceUntil([&] { return !Animator().isMoving; }, 15)) << "the strike comes to rest";
    // The striker first comes to rest and is then carried back, so the two flags are awaited in
    // this order. Running into the limit of this second wait is not reported here.
    AdvanceUntil([&] { return !Animator().animateStriker; }, 3);
    device.Tick(kFrame);
  }
  // Lays the first coin still in play over pocket `pocket` (0..3).
  void DropCoin(int pocket) {
    std::vector<HoleHandler*> pockets = device.FindObjectsOfType<HoleHandler>();
    // A coin already taken is known by its collider having become a trigger. Such coins and empty
    // references are passed over, so repeated calls during one strike use up one coin after
    // another.
    for (const engine::Ref<engine::Rigidbody2D>& coin : c().pucks) {
      engine::Rigidbody2D* body = coin.get();
      if (!body) continue;
      auto* collider = body->gameObject().GetComponent<engine::CircleCollider2D>();
      if (!collider || collider->isTrigger) continue;
      engine::DeviceScope scope(device);
      const glm::vec3 centre = pockets.at(static_cast<std::size_t>(pocket % 4))->center;
      // Only x and y change and the coin keeps its depth. Its velocity is cleared as well, or it
      // could roll off the pocket before a physics step finds it there.
      body->transform().SetPosition({centre.x, centre.y, body->transform().position().z});
      body->SetVelocity(glm::vec2(0.0f));
      // A frame need not hold a physics step: wait for the step in which the pocket takes it.
      EXPECT_TRUE(AdvanceUntil([collider] { return collider->isTrigger; }, 0.2))
          << "the pocket takes the coin";
      return;
    }
    ADD_FAILURE() << "no coin left in play";
  }
  // Goes by whether the collider is enabled, where DropCoin goes by the trigger flag: a taken coin
  // whose collider is still enabled would be counted here.
  int CoinsInPlay() {
    int n = 0;
    for (const engine::Ref<engine::Rigidbody2D>& coin : c().pucks) {
      if (const engine::Rigidbody2D* body = coin.get()) {
        const auto* collider = body->gameObject().GetComponent<engine::CircleCollider2D>();
        if (collider && collider->enabled) ++n;
      }
    }
    return n;
  }

  // Taps the control at `path` at the centre of its screen rectangle; fails when it cannot be tapped.
  void Tap(std::string_view path) { support::Tap(device, path, 2); }
  bool Tappable(std::string_view path) { return support::Tappable(device, path); }
  bool Shown(std::string_view path) {
    engine::GameObject* object = device.FindIncludingInactive(path);
    return object && object->activeInHierarchy();
  }
  std::string TextOf(std::string_view path) {
    engine::GameObject* object = device.FindIncludingInactive(path);
    return object ? engine::ShownText(*object).value_or("") : "<missing " + std::string(path) + ">";
  }
  std::vector<std::string> Sounds() { return device.GetSubsystem<engine::Audio>()->TakeStartedSounds(); }
  static bool Has(const std::vector<std::string>& sounds, std::string_view name) {
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
  }

  int Coins() { return profile::GetInt(device.prefs(), profile::COINS); }
  int Gems() { return profile::GetInt(device.prefs(), profile::GEMS); }
  // Writes the start in the same form that the play control stores, so a test can place an earlier
  // round at any distance without playing it.
  void SetLastStart(int64_t ticks) {
    profile::SetString(device.prefs(), profile::MASTER_STRIKE_TIME, engine::FormatTicks(ticks));
  }

  // The challenge afresh with the round started.
  void StartRound() {
    // Needs a profile with no stored start or one more than a day old; otherwise the timer panel
    // comes up and the first ASSERT fails. That ends this helper only, not the test that called
    // it.
    LoadChallenge();
    ASSERT_TRUE(Shown(paths::kHelpPanel));
    Tap(paths::kPlay);
    ASSERT_TRUE(c().IsPlaying());
  }

  // Must stay declared above device: members are built in order of declaration, and the options
  // for device already hand this clock on.
  std::shared_ptr<engine::ManualLocalClock> clock;
  engine::Device device;
};

// One device for the whole program, as a phone plays day after day; every test starts from a player's
// profile of its own (named, tutorial done, never played the challenge) in the menu on the same date.
class MasterStrikeTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // The parameterised fixtures inherit both functions and the same static pointer. gtest calls
    // them for each suite, so the device is released at the end of one suite and built anew for
    // the next.
    if (!shared_) shared_ = std::make_unique<ChallengeDevice>();
  }
  static void TearDownTestSuite() { shared_.reset(); }

 protected:
  void SetUp() override {
    d = shared_.get();
    d->device.prefs().DeleteAll();
    d->SetUpPlayer();
    // An earlier test may have left the clock a day ahead. It goes back before the menu loads,
    // because the menu shows a mark that depends on whether a round is ready.
    d->clock->Set(TicksOf(2026, 12, 24));
    d->Load("menu");
  }
  ChallengeDevice* d = nullptr;

 private:
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<ChallengeDevice> shared_;
};

TEST_F(MasterStrikeTest, AFreshProfileIsReadyWithThreeCoinsAndThreeStrikesInTheEquippedDesign) {
  // Has to come before LoadChallenge, since the scene takes up the equipped design as it opens.
  profile::SetInt(d->device.prefs(), profile::STRIKER, 2);
  // Makes sure that the missing key itself is what is tested: a player who never started must find
  // the round open.
  ASSERT_FALSE(d->device.prefs().HasKey(std::string(profile::MASTER_STRIKE_TIME.name)));
  d->LoadChallenge();
  EXPECT_TRUE(d->Shown(paths::kHelpPanel));
  EXPECT_FALSE(d->Shown(paths::kTimerPanel));
  EXPECT_FALSE(d->Shown(paths::kRewardTable));
  EXPECT_EQ(d->TextOf(paths::kHelpMessage), "Plot all coins using 3 strike");
  EXPECT_EQ(d->TextOf("Master Strike/Help Panel/Card/Three/Amount"), "7500");
  EXPECT_EQ(d->TextOf("Master Strike/Help Panel/Card/Two/Amount"), "10");
  EXPECT_EQ(d->TextOf("Master Strike/Help Panel/Card/One/Amount"), "500");
  EXPECT_EQ(d->CoinsInPlay(), 3);
  EXPECT_EQ(d->c().chance, 3);
  // Each coin stands on one of its own candidate spots.
  const std::vector<engine::Ref<engine::GameObject>>* sets[] = {&d->c().firstPucks, &d->c().secondPucks,
                                                                &d->c().thirdPucks};
  for (std::size_t k = 0; k < 3; ++k) {
    const glm::vec2 at = glm::vec2(d->c().pucks[k]->transform().position());
    bool onSpot = false;
    // Compared exactly and without a tolerance: a coin takes over the coordinates of its spot, and
    // nothing has pushed it yet.
    for (const auto& spot : *sets[k]) onSpot = onSpot || glm::vec2(spot->transform().position()) == at;
    EXPECT_TRUE(onSpot) << "coin " << k;
  }
  // The strikes and the striker wear design 2.
  const engine::Sprite& design = d->c().strikerSprites.at(2);
  for (int k = 0; k < 3; ++k) {
    auto* icon =
        d->device.Find(std::string(paths::kStrikeIcon) + std::to_string(k))->GetComponent<engine::Image>();
    EXPECT_EQ(icon->sprite.texture, design.texture) << k;
    EXPECT_EQ(icon->color, d->c().chanceAvaibale);
  }
  EXPECT_EQ(d->Striker().GetComponent<engine::SpriteRenderer>()->sprite.texture, design.texture);
}

// Elapsed time since the stored start, in ticks, and whether the round is open.
struct ReadinessCase {
  const char* name;
  int64_t elapsedTicks;
  bool ready;
};

class MasterStrikeReadinessTest : public MasterStrikeTest,
                                  public ::testing::WithParamInterface<ReadinessCase> {};

// The start is moved back and the clock left alone, so each case differs only in the elapsed time.
// One of the two panels must be up and the other down, and the play control must go with the help
// panel.
TEST_P(MasterStrikeReadinessTest, OpensOnlyAfterMoreThanADayOfWholeMilliseconds) {
  const ReadinessCase& p = GetParam();
  d->SetLastStart(d->clock->NowTicks() - p.elapsedTicks);
  d->LoadChallenge();
  EXPECT_EQ(d->Shown(paths::kHelpPanel), p.ready);
  EXPECT_EQ(d->Shown(paths::kTimerPanel), !p.ready);
  EXPECT_EQ(d->Tappable(paths::kPlay), p.ready);
}

// The elapsed ticks are cut to whole milliseconds and must then exceed 86,400,000. A day plus
// 9,999 ticks still cuts down to exactly 86,400,000 and stays shut; one more tick makes 86,400,001
// and opens the round.
INSTANTIATE_TEST_SUITE_P(
    Boundary, MasterStrikeReadinessTest,
    ::testing::Values(ReadinessCase{"OneMillisecondShort", (kDayMs - 1) * kTicksPerMs, false},
                      ReadinessCase{"ExactlyADay", kDayMs* kTicksPerMs, false},
                      ReadinessCase{"ADayAndPartOfAMillisecond", kDayMs* kTicksPerMs + kTicksPerMs - 1,
                                    false},
                      ReadinessCase{"ADayAndOneMillisecond", (kDayMs + 1) * kTicksPerMs, true},
                      ReadinessCase{"AWeek", 7 * kDayMs* kTicksPerMs, true}),
    [](const ::testing::TestParamInfo<ReadinessCase>& param) { return std::string(param.param.name); });

TEST_F(MasterStrikeTest, AnUnreadableStoredStartCountsAsNoneAndTheRoundIsOpen) {
  // The key exists but holds no time. It has to count like a missing key, or the player would be
  // locked out with no start to count from.
  profile::SetString(d->device.prefs(), profile::MASTER_STRIKE_TIME, "yesterday");
  d->LoadChallenge();
  EXPECT_TRUE(d->Shown(paths::kHelpPanel));
}

TEST_F(MasterStrikeTest, StartingStoresTheTimeAndAReturnWithinADayCountsDown) {
  d->StartRound();
  // Read some frames after the tap and still equal to the stored start, because frames do not move
  // this clock.
  const int64_t started = d->clock->NowTicks();
  EXPECT_EQ(profile::GetString(d->device.prefs(), profile::MASTER_STRIKE_TIME), engine::FormatTicks(started));
  EXPECT_FALSE(d->Shown(paths::kHelpPanel));
  EXPECT_TRUE(d->Shown(paths::kRewardTable)) << "the reward table is shown during play";
  EXPECT_EQ(d->TextOf("Master Strike/Reward Table/Three/Amount"), "7500");
  EXPECT_EQ(d->TextOf("Master Strike/Reward Table/Two/Amount"), "10");
  EXPECT_EQ(d->TextOf("Master Strike/Reward Table/One/Amount"), "500");

  d->Tap(paths::kHome);
  EXPECT_EQ(d->device.activeSceneName(), "menu");
  EXPECT_FALSE(d->Shown(scenes::menu_screen::kChallengeReadyMark)) << "the menu marks no round either";

  // 18h 52m 50.5s later: 5h 07m 09.5s remain.
  const int64_t later = ((18 * 60 + 52) * 60 + 50) * 1000 + 500;
  d->clock->Set(started + later * kTicksPerMs);
  d->Tap(scenes::menu_screen::kChallenge);
  EXPECT_EQ(d->device.activeSceneName(), scenes::kCarromMasterStrikeScene);
  d->device.Tick(kFrame);
  EXPECT_TRUE(d->Shown(paths::kTimerPanel));
  EXPECT_FALSE(d->Shown(paths::kHelpPanel));
  // 67,970,500 ms have passed, so 86,400,000 - 67,970,500 = 18,429,500 ms remain, which is 5 h 7
  // min 9.5 s. The half second is cut off, not rounded up.
  EXPECT_EQ(d->TextOf(paths::kTimer), "5h 07m 09s");
  EXPECT_FALSE(d->Tappable(paths::kPlay));

  // The countdown ends exactly a day and a millisecond after the start: the help panel replaces it.
  d->clock->Set(started + kDayMs * kTicksPerMs);
  // No reload is needed: the open scene reads the clock in its frames. At exactly a day the text
  // is already at zero, yet the panel stays, since the round opens only after more than a day.
  d->device.Tick(kFrame);
  EXPECT_EQ(d->TextOf(paths::kTimer), "0h 00m 00s");
  d->clock->Set(started + (kDayMs + 1) * kTicksPerMs);
  d->device.Tick(kFrame);
  EXPECT_FALSE(d->Shown(paths::kTimerPanel));
  EXPECT_TRUE(d->Shown(paths::kHelpPanel));
  EXPECT_TRUE(d->Tappable(paths::kPlay));
}

// CountdownText works on a plain number of milliseconds, so no device is needed. A full day reads
// 24h because hours do not wrap, and 59,999 ms reads 59 seconds because the part below a second is
// dropped.
TEST(MasterStrikeCountdown, HoursPlainMinutesAndSecondsWithTwoDigits) {
  EXPECT_EQ(MasterStrikeManager::CountdownText(((5 * 60 + 7) * 60 + 9) * 1000 + 999), "5h 07m 09s");
  EXPECT_EQ(MasterStrikeManager::CountdownText(((23 * 60 + 5) * 60 + 9) * 1000), "23h 05m 09s");
  EXPECT_EQ(MasterStrikeManager::CountdownText(kDayMs), "24h 00m 00s");
  EXPECT_EQ(MasterStrikeManager::CountdownText(59'999), "0h 00m 59s");
}

TEST_F(MasterStrikeTest, ThreeCoinsWithTheFirstStrikeEndAtOnceWithTheLargeReward) {
  d->StartRound();
  // The reward is checked as a difference from this balance, so the test does not depend on what a
  // new profile starts with.
  const int coins = d->Coins();
  d->Sounds();
  d->Shoot({0.5f, 0.0f});
  // Each call finds the next coin not yet taken, so the three coins go into pockets 1, 2 and 3
  // while the one strike is still rolling.
  for (int pocket = 0; pocket < 3; ++pocket) d->DropCoin(pocket + 1);
  ASSERT_TRUE(d->AdvanceUntil([&] { return d->Shown(paths::kRewardPanel); }, 15));
  EXPECT_EQ(d->c().goaled, 3);
  EXPECT_EQ(d->c().chance, 2) << "one strike used";
  EXPECT_EQ(d->TextOf(paths::kRewardMessage), "You have earned 7500 coins");
  const std::vector<std::string> sounds = d->Sounds();
  EXPECT_TRUE(ChallengeDevice::Has(sounds, "gameover")) << ::testing::PrintToString(sounds);
  EXPECT_FALSE(d->Shown(paths::kRewardTable));
  EXPECT_EQ(d->c().reward.type, RewardType::COINS);
  // Only the first icon is spent... counted from the last: icon 2 dims.
  auto* spent = d->device.Find(std::string(paths::kStrikeIcon) + "2")->GetComponent<engine::Image>();
  EXPECT_EQ(spent->color, d->c().chanceUnAvaibale);

  d->Tap(paths::kCollect);
  EXPECT_EQ(d->Coins(), coins + 7500);
  EXPECT_TRUE(ChallengeDevice::Has(d->Sounds(), "coin_collect"));
  EXPECT_FALSE(d->Shown(paths::kRewardPanel));
  EXPECT_FALSE(d->Tappable(paths::kCollect)) << "the reward cannot be collected twice";
  // One more frame runs so that a second payment arriving late would show in the balance.
  d->device.Tick(kFrame);
  EXPECT_EQ(d->Coins(), coins + 7500);

  // Replaying after collecting opens no second paid round within the day.
  d->Tap(paths::kReplay);
  d->device.Tick(kFrame);
  EXPECT_TRUE(d->Shown(paths::kTimerPanel));
  EXPECT_FALSE(d->Tappable(paths::kPlay));
  EXPECT_EQ(d->Coins(), coins + 7500);
}

// The expected result of one round. The drop list needs three entries, since the test expects no
// strike to be left after it; for the case with an empty message the amount and the sound are not
// read.
struct OutcomeCase {
  const char* name;
  std::vector<int> dropsPerStrike;  // coins that fall during each of the three strikes
  RewardType type;
  int amount;
  const char* message;  // empty: no reward panel
  const char* sound;
};

class MasterStrikeOutcomeTest : public MasterStrikeTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(MasterStrikeOutcomeTest, ThreeStrikesPayByTheCoinsPocketed) {
  const OutcomeCase& p = GetParam();
  d->StartRound();
  const int coins = d->Coins();
  const int gems = d->Gems();
  float side = 1.0f;
  for (std::size_t strike = 0; strike < p.dropsPerStrike.size(); ++strike) {
    // Checked ahead of every strike, so a coin pocketed early must not end the round: with {1, 0,
    // 1} the first coin alone brings up no reward.
    EXPECT_FALSE(d->Shown(paths::kRewardPanel)) << "play goes on after strike " << strike;
    // Emptied before each strike, so after the loop the list holds only the sounds of the last
    // one, which settles the result.
    d->Sounds();
    d->Strike(p.dropsPerStrike[strike], side);
    // The next strike is pulled the other way, so the striker rolls left, right and left in turn.
    side = -side;
  }
  EXPECT_EQ(d->c().chance, 0);
  EXPECT_FALSE(d->c().IsPlaying());
  EXPECT_FALSE(d->Shown(paths::kRewardTable));
  const std::vector<std::string> sounds = d->Sounds();
  if (*p.message == '\0') {
    EXPECT_FALSE(d->Shown(paths::kRewardPanel));
    EXPECT_EQ(d->Coins(), coins);
  } else {
    ASSERT_TRUE(d->Shown(paths::kRewardPanel));
    EXPECT_EQ(d->TextOf(paths::kRewardMessage), p.message);
    EXPECT_TRUE(ChallengeDevice::Has(sounds, p.sound));
    d->Tap(paths::kCollect);
    // Both balances are checked whichever one is paid: two coins pocketed must add 10 gems and
    // exactly 0 coins.
    EXPECT_EQ(d->Coins(), coins + (p.type == RewardType::COINS ? p.amount : 0));
    EXPECT_EQ(d->Gems(), gems + (p.type == RewardType::GEMS ? p.amount : 0));
  }
  // No strike is left: a press and pull on the striker shoots nothing.
  const glm::vec3 at = d->Striker().transform().position();
  d->Shoot({0.0f, -0.8f});
  d->device.Tick(kFrame);
  // An exact comparison, so the slightest movement fails. The pull of 0.8 points straight down,
  // unlike the level pulls of the strikes before it.
  EXPECT_EQ(d->Striker().transform().position(), at);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MasterStrikeOutcomeTest,
    ::testing::Values(
        OutcomeCase{"TwoCoinsPayGems", {1, 0, 1}, RewardType::GEMS, 10, "You have earned 10 gems", "win"},
        OutcomeCase{"OneCoinPaysTheSmallReward",
                    {0, 1, 0},
                    RewardType::COINS,
                    500,
                    "You have earned 500 coins",
                    "win"},
        OutcomeCase{"NothingPocketedPaysNothing", {0, 0, 0}, RewardType::NONE, 0, "", ""}),
    [](const ::testing::TestParamInfo<OutcomeCase>& param) { return std::string(param.param.name); });

TEST_F(MasterStrikeTest, TheSliderIsLockedWhileAnythingMoves) {
  d->StartRound();
  d->Slide(0.8f);
  EXPECT_NEAR(d->Striker().transform().position().x, 0.8f, 1e-3f) << "the slider moves the striker at rest";
  d->Shoot({0.5f, 0.0f});
  ASSERT_TRUE(d->Animator().isMoving);
  // The pull towards +x sends the striker towards -x, so its x has to drop below this value while
  // the slider is being dragged.
  const float strikerX = d->Striker().transform().position().x;
  // With the slider live this drag would put the striker at exactly -1, as the end of the test
  // shows; the checks below rule that out while it rolls.
  d->Slide(-1.0f);
  EXPECT_FALSE(d->c().canMoveStriker);
  EXPECT_GT(d->Slider().transform().position().x, -0.9f) << "the slider did not follow the drag";
  EXPECT_NE(d->Striker().transform().position().x, -1.0f);
  EXPECT_LT(d->Striker().transform().position().x, strikerX) << "the striker rolls on, unplaced";
  ASSERT_TRUE(d->AdvanceUntil([&] { return !d->Animator().isMoving; }, 15));
  // Coming to rest is not the end: the striker is still carried back to its baseline, and the
  // slider is tried only after that.
  d->AdvanceUntil([&] { return !d->Animator().animateStriker; }, 3);
  EXPECT_TRUE(d->c().canMoveStriker);
  d->Slide(-1.0f);
  EXPECT_NEAR(d->Striker().transform().position().x, -1.0f, 1e-3f);
}

TEST_F(MasterStrikeTest, NoStrikeBeforeTheRoundStartsEvenAfterTheStrikerCrossesACoin) {
  d->LoadChallenge();
  const glm::vec3 at = d->Striker().transform().position();
  d->Shoot({0.0f, -0.8f});
  EXPECT_EQ(d->Striker().transform().position(), at);
  // Laid over a coin and slid off it again, the striker regains no permission the round withheld.
  engine::GameObject& coin = d->c().pucks[0]->gameObject();
  {
    engine::DeviceScope scope(d->device);
    // The coin lies on the striker's own line at x 0.6, so sliding there covers it and sliding on
    // to -0.6 uncovers it again.
    coin.transform().SetPosition({0.6f, at.y, coin.transform().position().z});
  }
  d->device.Tick(kFrame);
  d->Slide(0.6f);
  d->Slide(-0.6f);
  // Read after the slides, as these have moved the striker; only the pull that follows must leave
  // it unmoved.
  const glm::vec3 placed = d->Striker().transform().position();
  d->Shoot({0.0f, -0.8f});
  d->device.Tick(kFrame);
  EXPECT_EQ(d->Striker().transform().position(), placed);
  // Pulling before the play control is tapped must store no start, or it would use up the day's
  // round.
  EXPECT_FALSE(d->device.prefs().HasKey(std::string(profile::MASTER_STRIKE_TIME.name)));
}

}  // namespace
}  // namespace carrom::testing
