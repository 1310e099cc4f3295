// The automation driver, in process and as the real `brevanta --headless --driver` program.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../server/cloud_test_client.h"
#include "app/game_setup.h"
#include "carrom/carrom_planner.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/carrom_tuning.h"
#include "scenes/master_strike_screen.h"
#include "scenes/match_screen.h"
#include "scenes/menu_screen.h"
#include "scenes/soccer_help_scene.h"
#include "support/program.h"

namespace {

using nlohmann::json;

// Counts pointer presses and hides its own object on the escape key, so a script can check both
// kinds of input from outside: the key through the active command, the presses by reading the
// component afterwards.
struct Toggle : engine::Component {
  void Update() override {
    if (device().input().GetMouseButtonDown(0)) ++presses;
    if (device().input().GetKeyDown(engine::Key::kEscape)) gameObject().SetActive(false);
  }
  int presses = 0;
};

// Feeds the driver a whole script as one stream and checks the replies by position: reply N
// answers the script's line N, counted from zero. A line added in the middle of the script shifts
// all the indexes after it.
TEST(Driver, ScriptRoundTripsThroughScenesTimeInputAndProfile) {
  engine::Device device;
  device.catalog().RegisterScene("arena", [](engine::Device& d) {
    auto& root = d.CreateGameObject("Root");
    auto& ball = d.CreateGameObject("Ball", &root.transform());
    ball.tag = "SoccerBall";
    ball.transform().SetPosition({1, 0.25f, -2});
    ball.AddComponent<Toggle>();
  });
  app::Driver driver(device, {});
  std::istringstream script(R"({"cmd":"load","scene":"arena"}
{"cmd":"scene"}
{"cmd":"step","seconds":0.5}
{"cmd":"pointer","action":"down","x":10,"y":20}
{"cmd":"pointer","action":"up","x":10,"y":20}
{"cmd":"active","path":"Root/Ball"}
{"cmd":"key","name":"escape"}
{"cmd":"active","path":"Root/Ball"}
{"cmd":"objects"}
{"cmd":"prefs.set","key":"coins","int":250}
{"cmd":"prefs.get","key":"coins"}
{"cmd":"prefs.set","key":"name","text":"Ana"}
{"cmd":"prefs.get","key":"name"}
{"cmd":"prefs.get","key":"gems"}
{"cmd":"quit"}
{"cmd":"scene"}
)");
  std::ostringstream out;
  EXPECT_EQ(driver.Run(script, out), 0);
  std::vector<json> replies;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) replies.push_back(json::parse(line));
  // The script has sixteen lines. The quit on the fifteenth is still answered, and the scene
  // command behind it is not.
  ASSERT_EQ(replies.size(), 15u) << "nothing is read after quit";
  // This takes in the read of the key gems, which was never written: a missing key is a good
  // answer marked absent, not an error.
  for (const json& r : replies) EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(replies[1]["scene"], "arena");
  // The clock reads about 0.516667 after a step of 0.5, one sixtieth of a second more than was
  // asked for. A change in the number of frames that the commands up to here run shows up in this
  // figure.
  EXPECT_NEAR(replies[2]["time"].get<double>(), 0.5 + 1.0 / 60, 1e-6);
  EXPECT_EQ(replies[5]["active"], true);
  EXPECT_EQ(replies[7]["active"], false) << "the back key reached the component";
  const json& objects = replies[8]["objects"];
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["path"], "Root/Ball");
  EXPECT_EQ(objects[1]["tag"], "SoccerBall");
  EXPECT_NEAR(objects[1]["position"][2].get<double>(), -2.0, 1e-6);
  EXPECT_EQ(replies[10]["int"], 250);
  EXPECT_EQ(replies[12]["text"], "Ana");
  EXPECT_EQ(replies[13]["absent"], true);
  engine::DeviceScope scope(device);
  // The escape key has made the ball inactive by now, so the lookup has to include inactive
  // objects. One down and one up make a single press.
  EXPECT_EQ(device.FindIncludingInactive("Root/Ball")->GetComponent<Toggle>()->presses, 1);
}

// Each bad line must give a reply with a non-empty error text, and a plain scene command sent
// right after it must succeed, which shows that the driver goes on working.
TEST(Driver, BadLinesGetAnErrorAndTheNextLineStillWorks) {
  engine::Device device;
  app::Driver driver(device, {});
  // The lines fail at different depths: no JSON, JSON that is not an object, no command, an
  // unknown command or name, a wrong type, a value out of range, a missing field. 9999999999 does
  // not fit a 32-bit int, whose largest value is 2147483647. The screenshot line is well formed,
  // but this driver was built with empty hooks.
  const std::vector<std::string> bad = {
      "not json",
      "[1,2]",
      R"({"scene":"menu"})",
      R"({"cmd":"teleport"})",
      R"({"cmd":"load","scene":"nowhere"})",
      R"({"cmd":"load","scene":7})",
      R"({"cmd":"step","seconds":-1})",
      R"({"cmd":"step","seconds":"long"})",
      R"({"cmd":"pointer","action":"wiggle","x":1,"y":1})",
      R"({"cmd":"drag","from":[0],"to":[1,1]})",
      R"({"cmd":"active","path":"Nobody"})",
      R"({"cmd":"click","path":"Nobody"})",
      R"({"cmd":"prefs.set","key":"coins","int":9999999999})",
      R"({"cmd":"prefs.set","key":"coins"})",
      R"({"cmd":"key","name":"f13"})",
      R"({"cmd":"screenshot","file":"/tmp/x.png"})",
  };
  for (const std::string& line : bad) {
    const json reply = driver.Execute(line);
    EXPECT_FALSE(reply["ok"].get<bool>()) << line;
    EXPECT_TRUE(reply["error"].is_string() && !reply["error"].get<std::string>().empty()) << line;
    EXPECT_TRUE(driver.Execute(R"({"cmd":"scene"})")["ok"].get<bool>()) << "after " << line;
  }
}

// A list filled from one template: its three rows share one name, and so do their children.
TEST(Driver, EveryRowOfAListHasAPathOfItsOwnThatTextClickAndActiveAccept) {
  engine::Device device;
  const app::GameSetup game = app::SetUpGame(device, {.headless = true});
  std::vector<int> opened(3, 0);
  // Builds the tree the paths below refer to: List/Content holds three objects named Row(Clone),
  // each with a Name and an Open button, and the button's caption sits on a child called Label.
  // The listeners add to opened, so a click on the wrong row shows in the counts.
  device.catalog().RegisterScene("rows", [&opened](engine::Device& d) {
    engine::GameObject& list = d.CreateGameObject("List");
    list.AddComponent<engine::Canvas>();
    engine::GameObject& content = d.CreateGameObject("Content", &list.transform());
    content.AddComponent<engine::RectTransform>().Stretch();
    for (int k = 0; k < 3; ++k) {
      engine::GameObject& row = d.CreateGameObject("Row(Clone)", &content.transform());
      // The offsets are -200, -420 and -640. With rows 200 high that leaves 20 units between
      // neighbours, so no button lies over another row's and a click can land on one row alone.
      row.AddComponent<engine::RectTransform>().Place({0.5f, 1.0f}, {0, -200.0f - 220.0f * k}, {600, 200});
      engine::GameObject& name = d.CreateGameObject("Name", &row.transform());
      name.AddComponent<engine::RectTransform>().Place({0.5f, 0.5f}, {-150, 0}, {280, 160});
      name.AddComponent<engine::Text>("Player " + std::to_string(k + 1), 30, engine::TextAnchor::kMiddleLeft);
      engine::GameObject& open = d.CreateGameObject("Open", &row.transform());
      open.AddComponent<engine::RectTransform>().Place({0.5f, 0.5f}, {150, 0}, {240, 160});
      open.AddComponent<engine::Image>();
      open.AddComponent<engine::Button>().onClick.AddListener([&opened, k] { ++opened[k]; });
      engine::GameObject& label = d.CreateGameObject("Label", &open.transform());
      label.AddComponent<engine::RectTransform>().Stretch();
      label.AddComponent<engine::Text>("OPEN", 30, engine::TextAnchor::kMiddleCenter);
      // The third row keeps its button but hidden, for the checks that such a button can still be
      // found and read but not clicked.
      if (k == 2) open.SetActive(false);
    }
    // A top-level object whose bare name the rows' labels share.
    d.CreateGameObject("Label");
  });
  app::Driver driver(device, game.driverHooks);
  const auto ok = [&driver](const json& command) {
    // A refused command marks the test as failed but does not stop it, and the reply is returned
    // either way. Commands that are meant to be refused go straight to driver.Execute instead.
    const json reply = driver.Execute(command.dump());
    EXPECT_EQ(reply.value("ok", false), true) << command << " -> " << reply;
    return reply;
  };
  ok({{"cmd", "load"}, {"scene", "rows"}});

  const std::string row = "List/Content/Row(Clone)";
  std::vector<std::string> rowPaths, names;
  std::set<std::string> paths;
  const json objects = ok({{"cmd", "objects"}})["objects"];
  for (const json& object : objects) {
    const std::string path = object["path"];
    // The insertion reports false for a path already in the set, so two objects sharing one path
    // fail here.
    EXPECT_TRUE(paths.insert(path).second) << path << " names two objects";
    if (object["name"] == "Row(Clone)") rowPaths.push_back(path);
    if (object["name"] == "Name") names.push_back(object.value("text", "<none>"));
    if (object["name"] == "Row(Clone)" || object["name"] == "Content") {
      EXPECT_FALSE(object.contains("text")) << path << " shows no text of its own";
    }
  }
  // The first of several siblings with one name has no suffix, and the next ones get #2 and #3 in
  // the order they were created.
  EXPECT_EQ(rowPaths, (std::vector<std::string>{row, row + "#2", row + "#3"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Player 1", "Player 2", "Player 3"}));
  // The leading slash ties the path to the top level. A bare Label would not tell this object from
  // the three captions inside the rows.
  EXPECT_TRUE(paths.count("/Label")) << "the top-level Label, apart from the rows' labels";

  // Each row read one by one; a path without an ordinal (or with #1) names the first, as it always did.
  const struct {
    std::string path;
    std::string text;
  } reads[] = {{row + "/Name", "Player 1"},   {row + "#1/Name", "Player 1"},
               {row + "#2/Name", "Player 2"}, {row + "#3/Name", "Player 3"},
               {row + "#2/Open", "OPEN"},     {"List/Content/Row(Clone)#3/Open/Label", "OPEN"}};
  // The read of Open gives OPEN although the Text component is on its child Label. The third row's
  // caption can be read too, although the button above it is inactive.
  for (const auto& read : reads) {
    EXPECT_EQ(ok({{"cmd", "text"}, {"path", read.path}})["text"], read.text) << read.path;
  }
  EXPECT_EQ(ok({{"cmd", "active"}, {"path", row + "#3/Open"}})["active"], false);
  EXPECT_EQ(ok({{"cmd", "active"}, {"path", row + "#2/Open"}})["active"], true);
  EXPECT_EQ(ok({{"cmd", "active"}, {"path", "/Label"}})["active"], true);

  ok({{"cmd", "click"}, {"path", row + "#2/Open"}});
  EXPECT_EQ(opened, (std::vector<int>{0, 1, 0})) << "the second row's control, and only it";
  ok({{"cmd", "click"}, {"path", row + "/Open"}});
  EXPECT_EQ(opened, (std::vector<int>{1, 1, 0}));

  // Ordinals run from 1 to the number of siblings, so with three rows both #0 and #4 name nothing.
  // The last path has a real row but an unknown child. The error repeats the path exactly as it
  // was given.
  for (const std::string& missing : {row + "#4/Name", row + "#0/Name", row + "#2/Nobody"}) {
    const json reply = driver.Execute(json{{"cmd", "text"}, {"path", missing}}.dump());
    EXPECT_EQ(reply["ok"], false) << missing;
    EXPECT_EQ(reply["error"], "no object at '" + missing + "'");
  }
  EXPECT_EQ(driver.Execute(json{{"cmd", "click"}, {"path", row + "#3/Open"}}.dump())["ok"], false)
      << "a hidden row's control";
  EXPECT_EQ(opened, (std::vector<int>{1, 1, 0}));
}

// Runs the real program with `input` on standard input (in the folder `cwd`, when one is given) and
// returns its standard output; it must end well.
std::string RunProgram(std::vector<std::string> args, const std::string& input,
                       const std::filesystem::path& cwd = {}) {
  // The first argument is the program to run. A bad exit status fails the test together with the
  // program's output and log, but the output is still returned, so the caller's own checks run as
  // well.
  const support::Finished run = support::Run(std::move(args), input, cwd);
  EXPECT_EQ(run.status, 0) << run.output << run.log;
  return run.output;
}

// The first run stores a value, answers a broken line with an error and carries on to quit. The
// second run is a new process that reads the value back from the same profile file, and it ends at
// the end of its input without a quit.
TEST(Driver, TheProgramAnswersLineByLineAndKeepsTheProfileAcrossRuns) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("brevanta-driver-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string profile = (dir / "profile.db").string();
  const std::string first = RunProgram({BREVANTA_BINARY, "--driver", "--profile", profile, "--seed", "3"},
                                       "{\"cmd\":\"prefs.set\",\"key\":\"coins\",\"int\":4750}\n"
                                       "oops\n"
                                       "{\"cmd\":\"quit\"}\n");
  std::istringstream lines(first);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(json::parse(line)["ok"], true);
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(json::parse(line)["ok"], false);
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(json::parse(line)["ok"], true);

  const std::string second = RunProgram({BREVANTA_BINARY, "--driver", "--profile", profile},
                                        "{\"cmd\":\"prefs.get\",\"key\":\"coins\"}\n");
  EXPECT_EQ(json::parse(second)["int"], 4750);
  std::filesystem::remove_all(dir);
}

// The whole session is sent at once and the six replies are checked by position. The cloud address
// is stored before the menu is loaded and before the first login, since both come later in the
// same script.
TEST(Driver, SocialLoginAnswersWithTheUserIdOrTheNetworksWordsAndLogoutEndsIt) {
  cloud::test::TempDir data("brevanta-driver-social");
  cloud::test::CloudProcess service(data.path() / "data");
  ASSERT_TRUE(service.started()) << service.startLog();
  const std::string server = "127.0.0.1:" + std::to_string(service.port());
  const std::string out =
      RunProgram({BREVANTA_BINARY, "--driver", "--profile", ":memory:"},
                 "{\"cmd\":\"prefs.set\",\"key\":\"cloud_server\",\"text\":\"" + server +
                     "\"}\n"
                     "{\"cmd\":\"load\",\"scene\":\"menu\"}\n"
                     "{\"cmd\":\"social.login\",\"name\":\"Ada\",\"password\":\"pw\"}\n"
                     "{\"cmd\":\"social.login\",\"name\":\"Ada\",\"password\":\"wrong\"}\n"
                     "{\"cmd\":\"social.logout\"}\n"
                     "{\"cmd\":\"social.login\",\"name\":\"Ada\"}\n");
  std::istringstream lines(out);
  std::vector<json> replies;
  for (std::string line; std::getline(lines, line);) replies.push_back(json::parse(line));
  ASSERT_EQ(replies.size(), 6u) << out;
  EXPECT_EQ(replies[2]["ok"], true) << replies[2];
  EXPECT_EQ(replies[2]["loggedIn"], true);
  EXPECT_EQ(replies[2]["profileDownloaded"], true) << "the menu's progression downloads the cloud copy";
  const std::string userId = replies[2]["userId"];
  EXPECT_FALSE(userId.empty());
  // A wrong password leaves the login as it was.
  EXPECT_EQ(replies[3], (json{{"ok", false}, {"loggedIn", true}, {"error", "wrong name or password"}}));
  EXPECT_EQ(replies[4], (json{{"ok", true}, {"loggedIn", false}}));
  // The login without a password is refused for its missing field, and its reply has no loggedIn
  // entry, unlike the reply to the wrong password above.
  EXPECT_EQ(replies[5], (json{{"ok", false}, {"error", "missing field 'password'"}}));
  // The access token is a secret: no reply carries it.
  EXPECT_EQ(out.find("token"), std::string::npos) << out;
}

// A player's own window logs in at start: the password comes on standard input (here a pipe; on a
// terminal it is asked with echo off), never on the command line, and the account's cloud copy of the
// profile, made on another device, lands in this profile.
TEST(Program, ALoginAtStartBringsTheAccountsCloudCopyIntoTheProfile) {
  cloud::test::TempDir data("brevanta-login-at-start");
  cloud::test::CloudProcess service(data.path() / "data");
  ASSERT_TRUE(service.started()) << service.startLog();
  cloud::test::CloudClient backend(service.port());
  // The password is a word that nothing else in this test writes, so the search for it in the log
  // at the end can only match the password itself.
  const cloud::test::Player ada = backend.NewPlayer("Ada", "tulip-47");
  ASSERT_EQ(backend.Save(ada, 777, 777).status, 200);

  const std::string profile = (data.path() / "profile.db").string();
  // The program under test is started without the driver and cannot be sent a prefs.set, so an
  // earlier run writes the server's address into the profile. That is why this test needs a
  // profile file and not one in memory.
  RunProgram({BREVANTA_BINARY, "--driver", "--profile", profile},
             "{\"cmd\":\"prefs.set\",\"key\":\"cloud_server\",\"text\":\"127.0.0.1:" +
                 std::to_string(service.port()) + "\"}\n");

  support::Launch launch;
  // The command line names the account but not its password, which is written to the pipe below as
  // the first line of input.
  launch.argv = {BREVANTA_BINARY, "--headless", "--profile", profile, "--login", "Ada"};
  launch.pipes = true;
  support::Program program(std::move(launch));
  ASSERT_TRUE(program.WriteLine("tulip-47"));
  // The download follows the login once the menu is up, and says so in the log. The login's own line may
  // come after the download's when the menu was up before the network answered: both are waited for.
  program.WaitForLog(std::regex("Success: Fetched data Ada|could not log in"), std::chrono::seconds(60));
  // Both patterns also match the line of a failed login, so a refusal ends the waits early instead
  // of using up their full time. The checks on the log below then tell success from failure.
  program.WaitForLog(std::regex("logged in to the social network as Ada|could not log in"),
                     std::chrono::seconds(30));
  // The program is ended before its profile is read, since the next step opens the same file from
  // another process.
  program.Stop(SIGTERM);
  const std::string log = program.Log();
  EXPECT_NE(log.find("logged in to the social network as Ada (user " + ada.userId + ")"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("tulip-47"), std::string::npos) << "the password is never logged";

  const json xp = json::parse(RunProgram({BREVANTA_BINARY, "--driver", "--profile", profile},
                                         "{\"cmd\":\"prefs.get\",\"key\":\"xp\"}\n"));
  EXPECT_EQ(xp["int"], 777) << "the cloud copy's XP came down into the profile file";
}

TEST(Program, VersionPrintsTheLabelTheGameRunsWith) {
  const std::string out = RunProgram({BREVANTA_BINARY, "--version"}, "");
  // The whole output has to match, down to the single line break, so a banner or a log line on
  // standard output would fail this. The pattern below it accepts labels such as 2 or 2.5 but not
  // 2.5.1.
  EXPECT_EQ(out, std::string("brevanta ") + EXPECTED_VERSION_LABEL + "\n");
  // The menu's update check reads the label as a decimal number.
  EXPECT_TRUE(std::regex_match(out, std::regex("brevanta [0-9]+(\\.[0-9]+)?\n"))) << out;
}

// Runs the same check with the default device count and with two devices. In each round one
// process writes and reads a value, and a second process with the same arguments must not find it.
TEST(Program, AnInMemoryProfileLeavesNoFileAndKeepsNothing) {
  const auto dir = std::filesystem::temp_directory_path() / ("brevanta-memory-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--devices", "2"}}) {
    std::vector<std::string> args{BREVANTA_BINARY, "--driver", "--profile", ":memory:"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The empty folder is the program's working folder, so a profile wrongly opened as a file
    // called :memory: would appear there and be caught by the is_empty check.
    const std::string first = RunProgram(args,
                                         "{\"cmd\":\"prefs.set\",\"key\":\"coins\",\"int\":321}\n"
                                         "{\"cmd\":\"prefs.get\",\"key\":\"coins\"}\n",
                                         dir);
    std::istringstream lines(first);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << first;
    EXPECT_EQ(json::parse(line)["ok"], true) << line;
    ASSERT_TRUE(std::getline(lines, line)) << first;
    EXPECT_EQ(json::parse(line)["int"], 321) << "the profile works for the run";
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no file named after the profile in the working folder";
    const std::string second = RunProgram(args, "{\"cmd\":\"prefs.get\",\"key\":\"coins\"}\n", dir);
    EXPECT_EQ(json::parse(second)["absent"], true) << "nothing is kept after the run";
  }
  std::filesystem::remove_all(dir);
}

// Sends commands with and without a device index to one process that runs two devices. The value
// written on device 1 is found there and is absent for the command that names no device.
TEST(Driver, SeveralDevicesAreSeparatePlayersAddressedByIndex) {
  const std::string out = RunProgram({BREVANTA_BINARY, "--driver", "--devices", "2", "--seed", "4"},
                                     "{\"cmd\":\"devices\"}\n"
                                     "{\"cmd\":\"prefs.set\",\"key\":\"coins\",\"int\":42,\"device\":1}\n"
                                     "{\"cmd\":\"prefs.get\",\"key\":\"coins\",\"device\":1}\n"
                                     "{\"cmd\":\"prefs.get\",\"key\":\"coins\"}\n"
                                     "{\"cmd\":\"step\",\"seconds\":0.5,\"device\":1}\n"
                                     "{\"cmd\":\"step\",\"seconds\":0,\"device\":0}\n"
                                     "{\"cmd\":\"scene\",\"device\":2}\n"
                                     "{\"cmd\":\"quit\"}\n");
  std::vector<json> replies;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) replies.push_back(json::parse(line));
  ASSERT_EQ(replies.size(), 8u) << out;
  EXPECT_EQ(replies[0]["devices"], 2);
  EXPECT_EQ(replies[2]["int"], 42);
  EXPECT_EQ(replies[3]["absent"], true) << "each device has a profile of its own";
  // Device 1 was stepped by half a second and device 0 then by zero seconds, yet both report the
  // same time. A script must therefore not step each device in turn to keep them level: that would
  // advance the clock twice.
  EXPECT_NEAR(replies[5]["time"].get<double>(), replies[4]["time"].get<double>(), 1e-6)
      << "time moves for every device together";
  // Indexes start at 0, so with two devices the index 2 is one too many and gets an error reply.
  EXPECT_EQ(replies[6]["ok"], false);
}

TEST(Demo, TwoScriptedPlayersPlayAWholeMatchAndLeaveItsFrames) {
  const auto dir = std::filesystem::temp_directory_path() / ("brevanta-demo-" + std::to_string(getpid()));
  const std::string out = RunProgram({BREVANTA_BINARY, "--demo", dir.string()}, "");
  EXPECT_NE(out.find("frames: " + std::filesystem::absolute(dir).string()), std::string::npos) << out;
  const auto score = out.find("final score: ");
  ASSERT_NE(score, std::string::npos) << out;
  // The label "final score: " is 13 characters long with its trailing space, and the three after
  // it are the score, such as 2-1. A score with a two-digit number would be cut short here.
  const std::string result = out.substr(score + 13, 3);
  // A finished match has one side at two goals and the other at none or one, so a draw, or a match
  // that stopped early, fails.
  EXPECT_TRUE(result == "2-0" || result == "2-1" || result == "0-2" || result == "1-2") << result;
  EXPECT_NE(out.find("device 0 (Ada): coins "), std::string::npos);
  EXPECT_NE(out.find("device 1 (Bo): coins "), std::string::npos);
  // The frames come from both devices and from different moments, from the kickoff to the end, so
  // a demo that stops drawing one device or skips a stage leaves a file missing.
  for (const char* frame : {"kickoff-device0.png", "kickoff-device1.png", "chat-device1.png",
                            "freeze-device0.png", "goal-1-device0.png", "gameover-device1.png"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / frame)) << frame;
  }
  std::filesystem::remove_all(dir);
}

// Finds an object by its full path, or gives null when there is none. The pointer leads into the
// array passed in, so that array has to be kept in a variable for as long as the result is used.
const json* FindObject(const json& objects, const std::string& path) {
  for (const json& object : objects) {
    if (object["path"] == path) return &object;
  }
  return nullptr;
}

// Reads the striker's place on the screen in one run of the program, then aims a drag at that
// place in a second run and checks that the striker moved.
TEST(Driver, ObjectsTellWhereTheScreenShowsThemSoAScriptCanShootTheStriker) {
  const std::string script =
      "{\"cmd\":\"load\",\"scene\":\"menu\"}\n"
      "{\"cmd\":\"load\",\"scene\":\"CarromOffline\"}\n"
      "{\"cmd\":\"step\",\"seconds\":1.5}\n"
      "{\"cmd\":\"objects\"}\n";
  std::vector<json> replies;
  {
    std::istringstream lines(RunProgram({BREVANTA_BINARY, "--driver"}, script));
    for (std::string line; std::getline(lines, line);) replies.push_back(json::parse(line));
  }
  ASSERT_EQ(replies.size(), 4u);
  const json& objects = replies[3]["objects"];
  const json* striker = FindObject(objects, "Player Striker");
  ASSERT_NE(striker, nullptr);
  ASSERT_TRUE(striker->contains("screen")) << striker->dump();
  // On its baseline below the middle of a 720 x 1280 screen (origin top-left).
  const double x = (*striker)["screen"][0].get<double>();
  const double y = (*striker)["screen"][1].get<double>();
  // Half of the screen's width of 720 is 360, and the two bounds below put the striker under the
  // middle line at 640 but well above the bottom edge at 1280.
  EXPECT_NEAR(x, 360, 2);
  EXPECT_GT(y, 640);
  EXPECT_LT(y, 1000);
  const json* rest = FindObject(objects, "RestPositionTop");
  ASSERT_NE(rest, nullptr);
  EXPECT_FALSE(rest->contains("screen")) << "off the screen beside the board";
  const json* quit = FindObject(objects, "Carrom/Quit");
  ASSERT_NE(quit, nullptr);
  ASSERT_TRUE(quit->contains("screen"));
  EXPECT_LT((*quit)["screen"][0].get<double>(), 360) << "bottom left";
  EXPECT_GT((*quit)["screen"][1].get<double>(), 1100);

  // A pull back from where the striker is seen shoots it up the board.
  const std::string shot = script + "{\"cmd\":\"drag\",\"from\":[" + std::to_string(x) + "," +
                           std::to_string(y) + "],\"to\":[" + std::to_string(x) + "," +
                           std::to_string(y + 150) +
                           "],\"seconds\":0.3}\n{\"cmd\":\"step\",\"seconds\":0.3}\n{\"cmd\":\"objects\"}\n";
  // The second process repeats the same four commands first, so the coordinates measured in the
  // first run still fit. The drag, the step and the second listing bring the replies to seven, and
  // the last listing is at index 6.
  std::vector<json> after;
  {
    std::istringstream lines(RunProgram({BREVANTA_BINARY, "--driver"}, shot));
    for (std::string line; std::getline(lines, line);) after.push_back(json::parse(line));
  }
  ASSERT_EQ(after.size(), 7u);
  const json* moved = FindObject(after[6]["objects"], "Player Striker");
  ASSERT_NE(moved, nullptr);
  // Screen y grows downwards and world y upwards: the pull went 150 pixels down the screen, and
  // the shot must raise the striker's world y by more than 0.3.
  EXPECT_GT((*moved)["position"][1].get<double>(), (*striker)["position"][1].get<double>() + 0.3);
}

TEST(Demo, TwoScriptedCarromSidesPlayAWholeMatchOnOneDevice) {
  const auto dir = std::filesystem::temp_directory_path() / ("brevanta-carrom-" + std::to_string(getpid()));
  const std::string out = RunProgram({BREVANTA_BINARY, "--demo", dir.string(), "--mode", "carrom"}, "");
  EXPECT_NE(out.find("frames: " + std::filesystem::absolute(dir).string()), std::string::npos) << out;
  EXPECT_NE(out.find("shot 1 (Player 1): Player 1 "), std::string::npos) << out;
  // The line break belongs to the search text, so the winner's name has to end the line.
  const bool won = out.find("winner: Player 1\n") != std::string::npos ||
                   out.find("winner: Player 2\n") != std::string::npos;
  EXPECT_TRUE(won) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "00-start.png"));
  int gameOver = 0;
  // The number in front of the last frame depends on how many shots the match took, so the file is
  // recognised by its ending. Exactly one such frame is expected.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    gameOver += entry.path().filename().string().ends_with("-game-over.png") ? 1 : 0;
  EXPECT_EQ(gameOver, 1);
  std::filesystem::remove_all(dir);
}

// The real program under the driver, talked to a line at a time as a QA engineer's script does: each
// command waits for its answer, so a script can read the screen before it decides what to do.
class DriverProcess : public support::DriverProgram {
 public:
  using DriverProgram::DriverProgram;

  // The profile's value, or the game's `fallback` for a key never written.
  int Int(std::string_view key, int fallback) {
    // A key that was never written comes back without an int, so the fallback has to be the game's
    // own starting value for that key, or the result will not be what the game uses.
    const json reply = Do({{"cmd", "prefs.get"}, {"key", key}});
    return reply.contains("int") ? reply["int"].get<int>() : fallback;
  }
  void Step(double seconds) { Do({{"cmd", "step"}, {"seconds", seconds}}); }
  void Click(std::string_view path) { Do({{"cmd", "click"}, {"path", path}}); }
  // Steps until `done`, a quarter of a second at a time.
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before each step, so nothing is stepped when it already holds, and
    // once more after the last step. A limit of 20 seconds means at most 80 steps and 81 tests.
    for (double t = 0; t < seconds; t += 0.25) {
      if (done()) return true;
      Step(0.25);
    }
    return done();
  }
  void Drag(glm::vec2 from, glm::vec2 to, double seconds) {
    Do({{"cmd", "drag"}, {"from", {from.x, from.y}}, {"to", {to.x, to.y}}, {"seconds", seconds}});
  }
  json Objects() { return Do({{"cmd", "objects"}})["objects"]; }
};

// The object must have a screen entry, which objects off the screen lack. Indexing a const json
// with a missing key is undefined behaviour, so check with contains first where that can happen.
glm::vec2 ScreenOf(const json& object) {
  return {object["screen"][0].get<float>(), object["screen"][1].get<float>()};
}
// Takes x and y of the position and leaves out the depth, which is enough for a board seen from
// straight above.
glm::vec2 WorldOf(const json& object) {
  return {object["position"][0].get<float>(), object["position"][1].get<float>()};
}

// Walks the first-time path through the real screens: menu, tutorial panel, help scene, one failed
// and one good shot, then the online match's searching panel. The profile keys are set before the
// menu loads, so that it opens with them in place.
TEST(Driver, ANewPlayerGoesFromTheMenuThroughTheTutorialIntoTheSearchingScreen) {
  DriverProcess game({"--profile", ":memory:", "--seed", "5"});
  game.Do({{"cmd", "prefs.set"}, {"key", "name"}, {"text", "Ada"}});
  game.Do({{"cmd", "prefs.set"}, {"key", "existing_player_v1.5"}, {"int", 0}});
  game.Do({{"cmd", "load"}, {"scene", "menu"}});
  game.Step(0.5);
  ASSERT_TRUE(game.Active(scenes::menu_screen::kTutorialPanel)) << "a new player is offered the tutorial";
  game.Click(scenes::menu_screen::kStartTutorial);
  game.Step(0.3);
  ASSERT_EQ(game.Scene(), scenes::kSoccerHelpScene);
  game.Click(scenes::soccer_help::kContinue);
  game.Step(0.3);
  EXPECT_EQ(game.Text(scenes::soccer_help::kHelpText), "Pull the player coin down to aim and release");

  const json objects = game.Objects();
  // The disc on the field is a copy of the template and carries the suffix (Clone), so the
  // template's name alone would not find it.
  const json* disc = FindObject(objects, std::string(scenes::kHelpPlayerTemplate) + "(Clone)");
  ASSERT_NE(disc, nullptr);
  ASSERT_TRUE(disc->contains("screen"));
  const glm::vec2 at = ScreenOf(*disc);
  // A pull too short to shoot, then a real one straight down the screen.
  game.Drag(at, at + glm::vec2(0, 15), 0.2);
  // The short pull of 15 pixels must not complete the lesson. The next drag starts from the same
  // point, so it also relies on the disc having stayed where it was.
  game.Step(1.0);
  EXPECT_FALSE(game.Active(scenes::soccer_help::kCompletePanel));
  game.Drag(at, at + glm::vec2(0, 160), 0.3);
  ASSERT_TRUE(game.StepUntil([&] { return game.Active(scenes::soccer_help::kCompletePanel); }, 20))
      << "the shot completes the lesson";
  // The fallback is 1, so this holds whether the key was left unwritten or was written as 1. The
  // later check for 0 with the same fallback can only pass if the key was really stored.
  EXPECT_EQ(game.Int("show_help", 1), 1) << "only the completion control ends the tutorial";

  game.Click(scenes::soccer_help::kPlayOnline);
  game.Step(0.5);
  EXPECT_EQ(game.Scene(), "soccergameplay");
  EXPECT_TRUE(game.Active(scenes::match_screen::kSearchingPanel));
  EXPECT_EQ(game.Int("show_help", 1), 0);
  game.Do({{"cmd", "quit"}});
}

// Where the screen shows a board point, from two objects the objects command places (the carrom camera
// looks straight down without perspective, so the map is a scale and a shift on each axis).
struct BoardToScreen {
  // The values start as a map that changes nothing, and the constructor replaces both. They are
  // kept per axis, since y runs in opposite directions on the board and on the screen.
  glm::vec2 scale{1.0f}, shift{0.0f};
  BoardToScreen(const json& a, const json& b) {
    const glm::vec2 wa = WorldOf(a), wb = WorldOf(b), sa = ScreenOf(a), sb = ScreenOf(b);
    // The two objects must differ in both x and y, or this divides by zero. For example, world
    // (-1,-1) at screen (100,900) and world (1,1) at (500,500) give a scale of (200,-200) and a
    // shift of (300,700), so the world's origin lands at (300,700).
    scale = (sb - sa) / (wb - wa);
    shift = sa - scale * wa;
  }
  glm::vec2 operator()(glm::vec2 world) const { return scale * world + shift; }
};

// Plays a paid challenge through the screen alone: each strike is planned from the listed
// positions and made with two drags. It then checks that the reward is added exactly once and that
// a second visit shows the countdown instead of the game.
TEST(Driver, TheChallengeIsPlayedOncePaidOnceAndThenCountsDownFromTheMenu) {
  namespace screen = scenes::master_strike_screen;
  DriverProcess game({"--profile", ":memory:", "--seed", "2"});
  // A player who has done the tutorial: the menu marks a due round only then.
  game.Do({{"cmd", "prefs.set"}, {"key", "name"}, {"text", "Ada"}});
  game.Do({{"cmd", "prefs.set"}, {"key", "existing_player_v1.5"}, {"int", 0}});
  game.Do({{"cmd", "prefs.set"}, {"key", "show_help"}, {"int", 0}});
  game.Do({{"cmd", "load"}, {"scene", "menu"}});
  game.Step(0.5);
  EXPECT_TRUE(game.Active(scenes::menu_screen::kChallengeReadyMark)) << "a fresh profile may play at once";
  game.Click(scenes::menu_screen::kChallenge);
  game.Step(0.5);
  ASSERT_EQ(game.Scene(), scenes::kCarromMasterStrikeScene);
  game.Click(screen::kPlay);
  game.Step(0.5);

  // Each strike: read the board off the screen, slide, pull back and let go, and wait for the rest.
  for (int strike = 0; strike < 3 && !game.Active(screen::kRewardPanel); ++strike) {
    // The listing is fetched anew for each strike because the last one moved the coins. The
    // pointers found below lead into it, so it stays alive until the strike is done.
    const json objects = game.Objects();
    const json* left = FindObject(objects, "Pockets/Pocket Bottom Left");
    const json* right = FindObject(objects, "Pockets/Pocket Top Right");
    const json* striker = FindObject(objects, std::string(scenes::master_strike_objects::kStriker));
    const json* slider = FindObject(objects, std::string(scenes::master_strike_objects::kSlider));
    ASSERT_TRUE(left && right && striker && slider);
    // The pockets are diagonal opposites, bottom left and top right, so they differ on both axes
    // as the map needs.
    const BoardToScreen toScreen(*left, *right);
    carrom::CarromBoardView board;
    for (const char* pocket :
         {"Pocket Bottom Left", "Pocket Bottom Right", "Pocket Top Left", "Pocket Top Right"})
      board.pockets.push_back(WorldOf(*FindObject(objects, std::string("Pockets/") + pocket)));
    for (const json& object : objects) {
      // Every copy shares the name; each has a path of its own.
      if (object["name"] != std::string(scenes::kWhitePuckTemplate) + "(Clone)") continue;
      const glm::vec2 at = WorldOf(object);
      // A coin whose centre is less than 0.2 world units from a pocket's centre counts as already
      // down. It is still listed as an object, and without this check the planner could choose it
      // as a target.
      const bool pocketed = std::any_of(board.pockets.begin(), board.pockets.end(),
                                        [&](glm::vec2 p) { return glm::length(p - at) < 0.2f; });
      if (!pocketed) board.pieces.push_back({at, carrom::PuckColor::Color::WHITE});
    }
    // The planner works in world units, with the striker's own height as the baseline and an equal
    // reach to the left and right of the centre. Power and drag are the scene's own tuning values,
    // so the planned shot follows the same figures as the game.
    board.baselineY = WorldOf(*striker).y;
    board.minX = -scenes::carrom_tuning::kBoard.baselineHalfLength;
    board.maxX = scenes::carrom_tuning::kBoard.baselineHalfLength;
    board.shootingPower = scenes::carrom_tuning::kShootingPower;
    board.drag = scenes::carrom_tuning::kDrag;
    const carrom::CarromShot shot = carrom::PlanCarromShot(board);

    const glm::vec2 handle = WorldOf(*slider);
    // Drags the slider sideways at its own height to the planned x, which treats the handle's
    // world x as the striker's.
    game.Drag(ScreenOf(*slider), toScreen({shot.strikerX, handle.y}), 0.3);
    game.Step(0.1);
    const glm::vec2 placed{shot.strikerX, board.baselineY};
    // The second drag starts where the striker should now be, worked out from the plan and not
    // read back from the screen. Both ends are converted from world units, so the pull keeps its
    // planned length and direction.
    game.Drag(toScreen(placed), toScreen(placed + shot.pull), 0.2);
    // Gives the pieces eight seconds to come to rest before the next listing is read or the reward
    // panel is looked for.
    game.Step(8);
  }

  ASSERT_TRUE(game.Active(screen::kRewardPanel)) << "at least one coin went down";
  const std::string message = game.Text(screen::kRewardMessage);
  std::smatch paid;
  // The first group is the amount and the second the currency. They decide which profile key is
  // compared and by how much it must rise: a message of 50 gems has to add 50 to gems.
  ASSERT_TRUE(std::regex_match(message, paid, std::regex("You have earned ([0-9]+) (coins|gems)")))
      << message;
  const bool coins = paid[2] == "coins";
  const std::string key = coins ? "coins" : "gems";
  // These stand for a balance that was never written. They must equal the game's starting amounts,
  // or the difference measured after collecting would be off by the gap.
  const int fallback = coins ? 5000 : 10;
  const int before = game.Int(key, fallback);
  game.Click(screen::kCollect);
  game.Step(0.3);
  EXPECT_EQ(game.Int(key, fallback), before + std::stoi(paid[1])) << "paid at once";
  // Send is used because a refusal is the expected answer here. The balance is read again
  // afterwards to show that the second click paid nothing.
  EXPECT_FALSE(game.Send({{"cmd", "click"}, {"path", screen::kCollect}})["ok"].get<bool>())
      << "the reward is gone once collected";
  EXPECT_EQ(game.Int(key, fallback), before + std::stoi(paid[1])) << "and paid once";

  game.Click(screen::kHome);
  game.Step(0.5);
  ASSERT_EQ(game.Scene(), "menu");
  EXPECT_FALSE(game.Active(scenes::menu_screen::kChallengeReadyMark));
  game.Click(scenes::menu_screen::kChallenge);
  game.Step(1.2);
  ASSERT_EQ(game.Scene(), scenes::kCarromMasterStrikeScene);
  EXPECT_TRUE(game.Active(screen::kTimerPanel));
  EXPECT_FALSE(game.Active(screen::kHelpPanel)) << "no second paid run today";
  const std::string countdown = game.Text(screen::kTimer);
  // Accepts a remaining time from 20h 00m 00s to 23h 59m 59s at the start of the text, so 23h 59m
  // 40s passes while 19h 59m 59s or a full 24h does not.
  EXPECT_TRUE(std::regex_search(countdown, std::regex("^2[0-3]h [0-5][0-9]m [0-5][0-9]s"))) << countdown;
  game.Do({{"cmd", "quit"}});
}

}  // namespace

namespace {

// The game opened from a request's link (--open-url, as the desktop hands over a clicked link): a
// logged-in player's menu reads the request and opens the private room's entry with its code.
TEST(Driver, ALinkGivenAtStartOpensTheRequestsPrivateRoomEntry) {
  cloud::test::TempDir data("brevanta-driver-open-url");
  cloud::test::CloudProcess service(data.path() / "data");
  ASSERT_TRUE(service.started()) << service.startLog();
  const cloud::test::CloudClient http(service.port());
  const json ana = http.Post("/social/login", json{{"name", "Ana"}, {"password", "pw"}}.dump()).Json();
  const json bo = http.Post("/social/login", json{{"name", "Bo"}, {"password", "pw"}}.dump()).Json();
  // The first player adds the second as a friend and then sends the request with the room code
  // 4321 as its data. Both calls carry the sender's token, while the recipient's token is kept for
  // the check at the end.
  ASSERT_EQ(http.Post("/social/friends", json{{"name", "Bo"}}.dump(), ana["access_token"]).status, 200);
  const json sent = http.Post("/social/apprequests",
                              json{{"message", "Join me"}, {"to", {bo["user_id"]}}, {"data", "4321"}}.dump(),
                              ana["access_token"])
                        .Json();
  const std::string link = "brevanta://open?request_ids=" + sent["request"].get<std::string>() + "&ref=notif";

  // The link is handed over at the start, before the profile has a server address or a login. The
  // program has to hold on to it through the commands below until the menu can act on it.
  DriverProcess game({"--profile", ":memory:", "--open-url", link});
  game.Do({{"cmd", "prefs.set"},
           {"key", "cloud_server"},
           {"text", "127.0.0.1:" + std::to_string(service.port())}});
  game.Do({{"cmd", "prefs.set"}, {"key", "name"}, {"text", "Bo"}});
  game.Do({{"cmd", "prefs.set"}, {"key", "existing_player_v1.5"}, {"int", 0}});
  game.Do({{"cmd", "load"}, {"scene", "menu"}});
  ASSERT_EQ(game.Do({{"cmd", "social.login"}, {"name", "Bo"}, {"password", "pw"}})["loggedIn"], true);
  // The menu was first loaded with nobody logged in. Loading it again after the login gives it the
  // chance to read the request as the logged-in player.
  game.Do({{"cmd", "load"}, {"scene", "menu"}});
  ASSERT_TRUE(game.StepUntil([&] { return game.Active(scenes::menu_screen::kRoomCodePanel); }, 20));
  EXPECT_EQ(game.Text(scenes::menu_screen::kRoomCodeField), "4321");
  // Acted on: the request is gone from Bo's page.
  EXPECT_EQ(http.Get("/social/requests", bo["access_token"]).body.find("request_ids="), std::string::npos);
}

}  // namespace
