// The test rig itself, where a fault would hide in every test built on it: programs started side by side
// on ports of their own and stopped by their handles, and a tap that refuses what a finger could not press.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "core/profile_keys.h"
#include "scenes/menu_scene.h"
#include "scenes/menu_screen.h"
#include "support/game_device.h"
#include "support/program.h"

namespace {

TEST(Rig, ServicesStartedSideBySideListenOnPortsOfTheirOwnAndStopByTheirHandles) {
  support::RoomsProgram first;
  support::RoomsProgram second;
  ASSERT_TRUE(first.started()) << first.Log();
  ASSERT_TRUE(second.started()) << second.Log();
  EXPECT_NE(first.port(), second.port());
  EXPECT_EQ(first.program().Stop(SIGTERM), 0) << first.Log();
  EXPECT_TRUE(second.program().running()) << "only its own process is stopped";

  support::TempFolder folder("brevanta-rig");
  support::CloudProgram cloud(folder.path() / "data");
  ASSERT_TRUE(cloud.started()) << cloud.startLog();
  EXPECT_NE(cloud.port(), 0);
  EXPECT_EQ(cloud.Stop(SIGTERM), 0) << cloud.Log();

  support::DriverProgram game({"--profile", ":memory:"});
  game.Do({{"cmd", "load"}, {"scene", scenes::kMenuScene}});
  game.Do({{"cmd", "step"}, {"seconds", 0.1}});
  EXPECT_EQ(game.Scene(), scenes::kMenuScene);
  EXPECT_EQ(game.Finish(), 0);

  const support::Finished version = support::Run({support::GameProgramPath(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_FALSE(version.output.empty());
}

TEST(Rig, ATapReachesAShownControlAndFailsOnAHiddenOne) {
  support::GameDevice phone;
  core::profile::SetReturningPlayer(phone.device.prefs(), "Ada");
  phone.Load(scenes::kMenuScene, 2);
  ASSERT_TRUE(phone.Tappable(scenes::menu_screen::kSettings));
  EXPECT_TRUE(phone.Tap(scenes::menu_screen::kSettings));
  EXPECT_TRUE(phone.WaitUntil([&] { return phone.Shown(scenes::menu_screen::kSettingsPanel); },
                              support::DeviceTime(1)));
  EXPECT_FALSE(phone.Tappable("Menu/No Such Control"));
  EXPECT_NONFATAL_FAILURE(phone.Tap("Menu/No Such Control"), "nothing to tap at Menu/No Such Control");
}

}  // namespace
