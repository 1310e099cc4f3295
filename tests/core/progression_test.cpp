// Progression: the level table, XP gains and the level-up flag, the recomputation one second after
// creation and on every menu reload, the singleton's hand-over, and the gate of the cloud hooks.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/leader_board_manager.h"
#include "core/profile_cloud.h"
#include "core/profile_keys.h"
#include "core_test_device.h"

namespace core {
namespace {

using testing::CoreTestDevice;

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

class ProgressionTest : public ::testing::Test {
 protected:
  ProgressionTest() {
    // Reads levelsSetting and menuHasLabels at each menu build, so a test must set them before it
    // loads the menu. Without labels the manager's two references stay unset.
    test.menuContent.push_back([this](engine::Device& d) {
      auto& manager = d.CreateGameObject("LeaderBoardManager").AddComponent<LeaderBoardManager>();
      manager.LEVELS = levelsSetting;
      if (!menuHasLabels) return;
      manager.levelNumber = d.CreateGameObject("LevelNumber").AddComponent<engine::Text>();
      manager.level = d.CreateGameObject("LevelProgress").AddComponent<engine::Text>();
    });
  }

  // Loads the menu and lets the survivor's first recomputation run, so the table is built.
  void StartInMenu() {
    test.Load("menu");
    // The first recomputation is due one second after creation; the extra 0.05 s leaves room for
    // frame timing.
    test.device.Advance(1.05);
  }

  LeaderBoardManager& manager() {
    LeaderBoardManager* m = LeaderBoardManager::getInstance();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  // A key that was never stored reads as its fallback, so tests that care about absence use HasKey
  // instead.
  int Stored(const profile::IntKey& key) { return profile::GetInt(test.prefs(), key); }
  // What the menu's two level labels show.
  std::string Shown(const char* label) const {
    engine::GameObject* object = test.device.Find(label);
    return object ? object->GetComponent<engine::Text>()->text : "<no label>";
  }
  static std::string Progress(int32_t xp, int32_t target) {
    return std::to_string(xp) + "<color=#ffff00ff>/</color>" + std::to_string(target);
  }

  // Declared before test, as is menuHasLabels, so both outlive the device whose menu builder reads
  // them.
  std::string levelsSetting{LeaderBoardManager::DEFAULT_LEVELS};
  bool menuHasLabels = true;
  CoreTestDevice test;
  // Game code reads the running device's singletons; Tick opens its own scope inside this one.
  engine::DeviceScope scope{test.device};
};

TEST_F(ProgressionTest, LevelIsDerivedFromTheXpTotal) {
  StartInMenu();
  struct Case {
    int32_t xp;
    int32_t level;
  };
  // The level is one more than the number of table entries reached, and reaching is inclusive:
  // 1200 covers 200, 450, 750 and 1100, which gives 5, and 2899 is one short of the next entry.
  // From 85000 on the level stays 20, the top. A negative total reaches no entry and gives 1.
  const std::vector<Case> cases = {
      {0, 1},      {199, 1},    {200, 2},     {1100, 5},    {1200, 5},     {2899, 5},
      {84999, 19}, {85000, 20}, {100000, 20}, {250000, 20}, {kMaxInt, 20}, {-5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xp);
    test.prefs().SetInt("xp", c.xp);
    test.prefs().SetInt("level", 7);  // a stored level that disagrees is corrected
    manager().setLevelAndXP();
    EXPECT_EQ(Stored(profile::LEVEL), c.level);
  }
}

TEST_F(ProgressionTest, GainsRaiseTheFlagAgainstTheStoredLevelsTarget) {
  StartInMenu();
  test.Load("soccergameplay");  // XP is granted in matches, where no menu consumes the flag
  struct Case {
    const char* name;
    int32_t xp;
    std::optional<int32_t> level;  // stored "level"; absent when empty
    int32_t gain;
    int32_t total;
    int32_t levelAfter;
    int32_t flag;
  };
  // The flag compares the new total with the target of the level stored before the gain, not with
  // the new level. Stored level 1 has the target 200, so 5010 raises the flag although 5000 was
  // there before. Stored level 0 has no target, so 510 moves the level to 3 without a flag. A jump
  // over four thresholds still leaves a flag of 1.
  const std::vector<Case> cases = {
      {"200 from nothing", 0, {}, 200, 200, 2, 1},
      {"199 from nothing", 0, {}, 199, 199, 1, 0},
      {"1200 in one step crosses four thresholds", 0, {}, 1200, 1200, 5, 1},
      {"one short of the target", 1100, 5, 1799, 2899, 5, 0},
      {"exactly the target", 1100, 5, 1800, 2900, 6, 1},
      {"reaching the top level", 74500, 19, 30000, 104500, 20, 1},
      {"at the top level nothing more is announced", 100000, 20, 50, 100050, 20, 0},
      {"a stored level behind the XP flags at once", 5000, 1, 10, 5010, 7, 1},
      {"a stored level below 1 names no target", 500, 0, 10, 510, 3, 0},
      {"the total saturates instead of overflowing", kMaxInt - 10, 20, 50, kMaxInt, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test.prefs().DeleteAll();
    test.prefs().SetInt("xp", c.xp);
    if (c.level) test.prefs().SetInt("level", *c.level);

    EXPECT_EQ(manager().UpdatePlayerPoints(c.gain), c.total);
    EXPECT_EQ(Stored(profile::XP), c.total);
    EXPECT_EQ(Stored(profile::LEVEL), c.levelAfter);
    EXPECT_EQ(Stored(profile::LEVEL_UP), c.flag);
  }
}

TEST_F(ProgressionTest, GainsAreRefusedUntilTheTableIsBuiltOneSecondAfterCreation) {
  // 500 XP belongs to level 3, so the stored 1 shows whether the recomputation has run.
  test.prefs().SetInt("xp", 500);
  test.prefs().SetInt("level", 1);
  test.Load("menu");

  // -1 is the answer for a refused gain, since there is no table yet to judge it by.
  EXPECT_EQ(manager().UpdatePlayerPoints(50), -1);
  EXPECT_EQ(Stored(profile::XP), 500) << "a refused gain stores nothing";

  // With the frame run by Load this stays below one second; the next 0.2 s goes past it.
  test.device.Advance(0.9);
  EXPECT_EQ(Stored(profile::LEVEL), 1) << "not yet recomputed";
  EXPECT_EQ(Shown("LevelNumber"), "");
  test.device.Advance(0.2);
  EXPECT_EQ(Stored(profile::LEVEL), 3);
  EXPECT_EQ(Shown("LevelNumber"), "3");
  EXPECT_EQ(Shown("LevelProgress"), Progress(500, 750));
  EXPECT_EQ(manager().UpdatePlayerPoints(50), 550);
}

TEST_F(ProgressionTest, MenuReloadHandsOverRecomputesAndAnnouncesALevelUpEarnedInTheMatch) {
  StartInMenu();
  LeaderBoardManager* survivor = &manager();
  EXPECT_TRUE(test.announcedLevels.empty());

  engine::Ref<engine::Text> oldLabel = manager().levelNumber;
  ASSERT_TRUE(oldLabel);

  test.Load("soccergameplay");
  ASSERT_EQ(&manager(), survivor) << "survives the match scene";
  EXPECT_FALSE(manager().levelNumber) << "the labels died with the menu";
  EXPECT_EQ(manager().UpdatePlayerPoints(manager().WIN_MATCH_XP * 4), 200);
  EXPECT_EQ(Stored(profile::LEVEL_UP), 1);
  test.prefs().SetInt("level", 1);  // as if a downloaded record had an older level

  // One frame has to do it all: build the copy, pass its labels to the survivor, recompute and
  // announce.
  test.Load("menu");
  EXPECT_EQ(&manager(), survivor);
  EXPECT_EQ(test.device.FindObjectsOfType<LeaderBoardManager>().size(), 1u) << "the copy removed itself";
  EXPECT_EQ(Stored(profile::LEVEL), 2) << "recomputed at once, not a second later";
  EXPECT_EQ(manager().levelNumber.get(), test.device.Find("LevelNumber")->GetComponent<engine::Text>())
      << "the new menu's labels were handed over";
  EXPECT_EQ(Shown("LevelNumber"), "2");
  EXPECT_EQ(Shown("LevelProgress"), Progress(200, 450));
  // The check announces the stored level, so 2 and not 1 shows that the level was stored before
  // the announcement.
  EXPECT_EQ(test.announcedLevels, (std::vector<int>{2}));
  EXPECT_EQ(Stored(profile::LEVEL_UP), 0);

  // The copy was removed at creation, so its own one-second recomputation never comes.
  test.prefs().SetInt("level", 9);
  // A timer left over from the copy would turn the 9 back into 2 here.
  test.device.Advance(1.5);
  EXPECT_EQ(Stored(profile::LEVEL), 9);
}

TEST_F(ProgressionTest, WithoutTheMenusLabelsTheLevelIsStoredButNotAnnounced) {
  // The MenuManager object is still built, so the silence below comes from the missing labels and
  // not from a missing announcer.
  menuHasLabels = false;
  StartInMenu();
  test.prefs().SetInt("level_up", 1);
  test.prefs().SetInt("xp", 450);
  manager().setLevelAndXP();
  EXPECT_EQ(Stored(profile::LEVEL), 3);
  EXPECT_TRUE(test.announcedLevels.empty()) << "no labels means no menu scene to announce in";
  EXPECT_EQ(Stored(profile::LEVEL_UP), 1) << "the flag waits for a menu with its labels";
}

TEST_F(ProgressionTest, EmptySettingGeneratesTwoHundredLevels) {
  levelsSetting.clear();
  StartInMenu();
  ASSERT_TRUE(manager().levels.has_value());
  const std::vector<int32_t>& table = *manager().levels;
  ASSERT_EQ(table.size(), 200u);
  // Entry i is (i + 1) * (200 + 25 i): each step grows by 50 more than the one before.
  EXPECT_EQ((std::vector<int32_t>(table.begin(), table.begin() + 6)),
            (std::vector<int32_t>{200, 450, 750, 1100, 1500, 1950}));
  // Index 198 gives 199 * (200 + 25 * 198) = 199 * 5150, and the last entry is 200 * 5175.
  EXPECT_EQ(table[198], 1024850);
  EXPECT_EQ(table[199], 1035000);

  // 1024850 reaches the 199th of 200 entries and gives level 200, the table's size. The last entry
  // adds no further level, so 2000000 stays at 200.
  const std::vector<std::pair<int32_t, int32_t>> cases = {{1024849, 199}, {1024850, 200}, {2000000, 200}};
  for (const auto& [xp, level] : cases) {
    test.prefs().SetInt("xp", xp);
    manager().setLevelAndXP();
    EXPECT_EQ(Stored(profile::LEVEL), level) << xp;
  }
}

TEST_F(ProgressionTest, SettingOfOnePieceBuildsNoTable) {
  levelsSetting = "500";
  test.prefs().SetInt("xp", 700);
  StartInMenu();
  EXPECT_FALSE(manager().levels.has_value());
  EXPECT_FALSE(test.prefs().HasKey("level")) << "no table, no recomputation";
  EXPECT_EQ(manager().UpdatePlayerPoints(50), -1);
  EXPECT_EQ(Stored(profile::XP), 700);
}

TEST_F(ProgressionTest, LaterSettingsReplaceOrKeepTheTable) {
  StartInMenu();
  struct Case {
    const char* setting;
    std::size_t size;
    int32_t first;
    int32_t last;
  };
  // Each row starts from the table the row before left behind, so the order matters: 500 keeps the
  // two entries of 100:300. A setting of several pieces gives the generated table of 200 if one of
  // them is empty, has a leading space, is not a number or does not fit in 32 bits. A negative
  // number is a valid piece.
  const std::vector<Case> cases = {
      {"100:300", 2, 100, 300},
      {"500", 2, 100, 300},                // one piece: the previous table stays in force
      {"200:abc:750", 200, 200, 1035000},  // not a number: the generated table
      {"200:", 200, 200, 1035000},
      {" 200:450", 200, 200, 1035000},
      {"200:99999999999", 200, 200, 1035000},
      {"-5:10", 2, -5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    manager().LEVELS = c.setting;
    manager().fillLevels();
    ASSERT_TRUE(manager().levels.has_value());
    EXPECT_EQ(manager().levels->size(), c.size);
    EXPECT_EQ(manager().levels->front(), c.first);
    EXPECT_EQ(manager().levels->back(), c.last);
  }
  manager().LEVELS = "100:300";
  // Both entries are reached, but the level is held to the table's size: 2, not 3.
  test.prefs().SetInt("xp", 300);
  manager().setLevelAndXP();
  EXPECT_EQ(Stored(profile::LEVEL), 2) << "a total past every entry is the top level";
}

// The cloud copy does not exist on this build yet; this stand-in records what the hooks hand to it,
// which is the contract the cloud sync builds on.
class RecordingCloud final : public ProfileCloud {
 public:
  // Keeps a reference, so a test reads the calls from its own list, as text in the order they
  // came.
  explicit RecordingCloud(std::vector<std::string>& calls) : calls_(calls) {}
  bool IsReady() const override { return ready; }
  void SetRecordNameAndAvatar(std::string_view name, int32_t avatar) override {
    calls_.push_back("name " + std::string(name) + " " + std::to_string(avatar));
  }
  void SetRecordCoins(int32_t coins) override { calls_.push_back("coins " + std::to_string(coins)); }
  void SetRecordGems(int32_t gems) override { calls_.push_back("gems " + std::to_string(gems)); }
  void SetRecordPoints(int32_t points) override { calls_.push_back("points " + std::to_string(points)); }
  void Save(int32_t pointsDelta) override { calls_.push_back("save " + std::to_string(pointsDelta)); }
  bool ready = false;

 private:
  std::vector<std::string>& calls_;
};

// The order matches the expected list of calls. Each run adds 50 XP, also when nothing is
// uploaded.
void CallEveryHook(LeaderBoardManager& m) {
  m.UpdatePlayerPoints(50);
  LeaderBoardManager::synchPlayerCoins(4750);
  m.UpdatePlayerDetail("Ana", 3);
  LeaderBoardManager::synchPlayerDetails();
  m.UpdatePlayerStriker();
}

TEST_F(ProgressionTest, CloudHooksUploadOnlyWhenTheCloudCopyIsReady) {
  StartInMenu();
  CallEveryHook(manager());  // no cloud at all: nothing to reach, progression still works
  EXPECT_EQ(Stored(profile::XP), 50);

  std::vector<std::string> calls;
  // Added after the manager has started, so the hooks must look for the cloud when called and not
  // keep an earlier answer.
  auto& cloud = test.device.AddSubsystem(std::make_unique<RecordingCloud>(calls));
  CallEveryHook(manager());
  EXPECT_TRUE(calls.empty()) << "not logged in, or no downloaded copy";
  EXPECT_FALSE(manager().IsCloudCopyReady());

  cloud.ready = true;
  CallEveryHook(manager());
  // The total is 150 because this is the third gain of 50. Each record change comes before its
  // save. A gain passes its points to Save; the other hooks pass -1.
  EXPECT_EQ(calls, (std::vector<std::string>{"points 150", "save 50", "coins 4750", "save -1", "name Ana 3",
                                             "save -1", "save -1", "save -1"}));
}

TEST(ProgressionWithoutManager, ClassWideHooksDoNothingWithoutAnInstance) {
  CoreTestDevice test;
  // The menu is never loaded, so no manager exists; the scope is opened by hand because this test
  // has no fixture.
  engine::DeviceScope scope(test.device);
  ASSERT_EQ(LeaderBoardManager::getInstance(), nullptr);
  LeaderBoardManager::synchPlayerCoins(10);
  LeaderBoardManager::synchPlayerDetails();
  EXPECT_FALSE(test.prefs().HasKey("coins"));
}

}  // namespace
}  // namespace core
