// The menu's identity screens as a player uses them: the real menu scene, taps on its controls and on the
// social network's own login form, against a brevanta-cloud on a loopback port. A "new run" is a new
// device on the same profile file and the same kept-login file.
#include "social/facebook_login.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "../server/cloud_test_client.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "scenes/game_scenes.h"
#include "scenes/menu_screen.h"
#include "scenes/profile_screen.h"
#include "support/game_device.h"

namespace {

using namespace std::chrono;
namespace paths = scenes::profile_screen;
namespace profile = core::profile;

// One frame at sixty a second, the step behind each single tick that a Phone runs.
constexpr double kFrame = 1.0 / 60;
// Paths into the login form that the social network itself draws. The first is its root, so
// whether that object is shown tells whether the form is open; the others are its fields and
// buttons.
constexpr const char* kDialog = "Social Login";
constexpr const char* kDialogName = "Social Login/Card/Name";
constexpr const char* kDialogPassword = "Social Login/Card/Password";
constexpr const char* kDialogLogIn = "Social Login/Card/Log In";
constexpr const char* kDialogCancel = "Social Login/Card/Cancel";

// An environment variable that is set and not empty chooses the folder; otherwise the pictures go
// under the test framework's temporary directory. The folder is not created here but at each
// screenshot.
std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "profile";
}

// The member order matters: the service stores its data under the temporary directory, and the
// client needs the port the service was given. Destruction runs the other way round, so the
// directory goes last.
class Backend {
 public:
  Backend()
      : dir_("brevanta-facebook-login"),
        service_(dir_.path() / "data", 1'800'000'000),
        client_(service_.port()) {}
  int port() const { return service_.port(); }
  cloud::test::CloudClient& client() { return client_; }
  // Tests put profile and login files here, beside the service's own "data", so that they outlive
  // each Phone opened on them.
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  cloud::test::TempDir dir_;
  cloud::test::CloudInProcess service_;
  cloud::test::CloudClient client_;
};

// One run of the game on a phone: its own device on the profile file `profileFile` (in memory when
// empty), keeping its login in `loginFile` (none when empty).
class Phone {
 public:
  Phone(int cloudPort, const std::filesystem::path& profileFile = {}, std::filesystem::path loginFile = {})
      : logSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log)), device(Options(profileFile)) {
    engine::web::WebClient::Ensure(device);
    support::SetUpGame(device);
    // Written on every construction, also over a reopened profile file, because the port belongs
    // to this test's service. It has to be in place before the menu loads and starts talking to
    // the backend.
    profile::SetString(device.prefs(), profile::CLOUD_SERVER, "127.0.0.1:" + std::to_string(cloudPort));
    // Comes before LoadMenu, so that a login kept by an earlier run is already known when the menu
    // starts.
    if (!loginFile.empty()) engine::social::SocialNetwork::Ensure(device).KeepLoginsIn(std::move(loginFile));
  }

  // Returns with the requests started by the menu answered, so a test can check names, pictures
  // and login state right after it. The result of Idle is dropped: a timeout shows only in the
  // checks that follow.
  void LoadMenu() {
    device.LoadScene("menu");
    device.Tick(kFrame);
    device.Tick(kFrame);
    Idle();
  }
  engine::GameObject* Object(std::string_view path) { return support::ObjectAt(device, path); }
  bool Shown(std::string_view path) { return support::Shown(device, path); }
  std::string TextOf(std::string_view path) { return support::TextAt(device, path); }
  // The assertion leaves only this helper. A missed tap is recorded as a failure, but the calling
  // test runs on.
  void Tap(std::string_view path) { ASSERT_TRUE(support::Tap(device, path)) << path; }
  void Type(std::string_view path, const std::string& text) {
    engine::GameObject* object = Object(path);
    ASSERT_NE(object, nullptr) << path;
    // TypeText hands back a value only when it fails. The frame run afterwards lets the menu take
    // in the text before the next tap.
    ASSERT_FALSE(engine::TypeText(*object, text).has_value()) << path;
    device.Tick(kFrame);
  }
  // The limit is wall time, since the backend answers in real time however many frames are run
  // meanwhile.
  bool Until(const std::function<bool()>& done) {
    return support::WaitUntil(device, done, support::WallTime(20));
  }
  // Runs frames until nothing is on its way (an answer may start the next request: a few quiet frames).
  bool Idle() {
    // Counts quiet frames in a row, not in total. If an answer handled in the fourth frame starts
    // another request, the count falls from 3 to 0 and the loop waits for that request as well.
    for (int quiet = 0; quiet < 5;) {
      if (!Until([this] { return web().pending() == 0; })) return false;
      device.Tick(kFrame);
      quiet = web().pending() == 0 ? quiet + 1 : 0;
    }
    return true;
  }
  engine::web::WebClient& web() { return engine::web::WebClient::Ensure(device); }
  engine::social::SocialNetwork& network() { return engine::social::SocialNetwork::Ensure(device); }
  // Logs in through the network's own form, from the control at `control`.
  void LogInWithForm(std::string_view control, const std::string& name, const std::string& password) {
    // Waits for the answer without judging it, so the same steps serve accepted and refused
    // logins; the caller checks IsLoggedIn afterwards.
    Tap(control);
    ASSERT_TRUE(Shown(kDialog));
    Type(kDialogName, name);
    Type(kDialogPassword, password);
    Tap(kDialogLogIn);
    ASSERT_TRUE(Idle());
  }
  core::LevelManager& settings() {
    // getInstance takes no device and answers for the current one, so this phone has to be made
    // current for the call.
    engine::DeviceScope scope(device);
    return *core::LevelManager::getInstance();
  }
  // Refers to the sprite inside the live Image and changes with it. The path must name an existing
  // object with an Image, as neither lookup is checked.
  const engine::Sprite& PictureOf(std::string_view path) {
    return Object(path)->GetComponent<engine::Image>()->sprite;
  }
  int Int(const profile::IntKey& key) { return profile::GetInt(device.prefs(), key); }
  std::string Name() { return profile::GetString(device.prefs(), profile::NAME); }
  void Screenshot(const std::string& name) {
    std::filesystem::create_directories(PictureDir());
    // Screenshot returns something true on failure, hence the expectation of false.
    EXPECT_FALSE(device.GetSubsystem<engine::Renderer>()->Screenshot(PictureDir() / name));
  }

  // The stream, the sink writing to it and the device logging through that sink must stay in this
  // order. The device's options read the sink during construction, and at the end the device goes
  // before the stream it logs to.
  std::ostringstream log;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> logSink;
  engine::Device device;

 private:
  // Runs from the constructor's initializer list, before the device exists, so it may use only the
  // members declared ahead of it.
  engine::DeviceOptions Options(const std::filesystem::path& profileFile) {
    engine::DeviceOptions options;
    options.name = "profile-test";
    options.screen.width = 450;
    options.screen.height = 800;
    options.logger = engine::Logger::CreateWithSink("profile-test", logSink, engine::LogLevel::info);
    options.app = engine::App::Create(options.logger);
    // A store in memory starts empty, which makes each Phone without a profile file a first
    // launch.
    options.prefs = profileFile.empty() ? engine::Prefs::OpenInMemory(options.logger)
                                        : engine::Prefs::Open(profileFile, options.logger);
    return options;
  }
};

TEST(FacebookLogin, AFirstLaunchOpensTheLoginPanelAndAGuestIsNeverOfferedTheUpgradeReward) {
  Backend backend;
  Phone phone(backend.port());
  phone.LoadMenu();
  EXPECT_TRUE(phone.Shown(paths::kLoginPanel));
  EXPECT_FALSE(phone.Shown(paths::kUpgradePanel));
  phone.Screenshot("welcome.png");

  phone.Tap(paths::kGuest);
  EXPECT_FALSE(phone.Shown(paths::kLoginPanel));
  // Four digits without a leading zero, so Guest1000 to Guest9999.
  EXPECT_TRUE(std::regex_match(phone.Name(), std::regex("Guest[1-9][0-9]{3}"))) << phone.Name();
  EXPECT_EQ(phone.TextOf(scenes::menu_screen::kPlayerName), phone.Name());
  EXPECT_EQ(phone.Int(profile::AVATAR), 0);
  // Either of the first two strikers will do, so the test does not depend on which one the guest
  // received.
  const int striker = phone.Int(profile::STRIKER);
  EXPECT_TRUE(striker == 0 || striker == 1);
  EXPECT_TRUE(phone.Shown(scenes::menu_screen::kTutorialPanel));
  EXPECT_EQ(phone.TextOf(paths::kGems), "10");
  EXPECT_EQ(phone.TextOf(paths::kFreeze), "20");

  // The next start goes straight to the menu, with no reward: the marker was cleared at the first launch.
  phone.LoadMenu();
  EXPECT_FALSE(phone.Shown(paths::kLoginPanel));
  EXPECT_FALSE(phone.Shown(paths::kUpgradePanel));
  EXPECT_EQ(phone.TextOf(scenes::menu_screen::kPlayerName), phone.Name());
}

TEST(FacebookLogin, APlayerFromBeforeTheMarkerCollectsTheUpgradeRewardOnce) {
  Backend backend;
  Phone phone(backend.port());
  // The name is written before the menu first loads. That is the one difference from the
  // first-launch test, and it brings up the upgrade panel.
  profile::SetString(phone.device.prefs(), profile::NAME, "Old Timer");
  phone.LoadMenu();
  ASSERT_TRUE(phone.Shown(paths::kUpgradePanel));
  EXPECT_EQ(phone.TextOf(paths::kUpgradeAmount), "1000");
  phone.Tap(paths::kUpgradeCollect);
  EXPECT_FALSE(phone.Shown(paths::kUpgradePanel));
  // The 1000 shown on the panel, added to the 5000 coins a profile starts with.
  EXPECT_EQ(phone.Int(profile::COINS), 6000);
  EXPECT_EQ(phone.TextOf(paths::kUpgradeBalance), "6000");
  phone.LoadMenu();
  EXPECT_FALSE(phone.Shown(paths::kUpgradePanel));
}

TEST(FacebookLogin, ACancelledOrRefusedLoginBringsThePanelBackAndStoresNothing) {
  Backend backend;
  // The account has to exist beforehand: a login under an unknown name creates the account, so
  // "wrong" would otherwise become its password and be accepted.
  backend.client().NewPlayer("Ada Lovelace", "right");
  Phone phone(backend.port());
  phone.LoadMenu();

  phone.Tap(paths::kLogin);
  ASSERT_TRUE(phone.Shown(kDialog));
  phone.Screenshot("login-form.png");
  phone.Tap(kDialogCancel);
  EXPECT_FALSE(phone.Shown(kDialog));
  EXPECT_TRUE(phone.Shown(paths::kLoginPanel));

  phone.LogInWithForm(paths::kLogin, "Ada Lovelace", "wrong");
  EXPECT_FALSE(phone.Shown(kDialog));
  EXPECT_TRUE(phone.Shown(paths::kLoginPanel));
  EXPECT_EQ(phone.TextOf(paths::kLoginMessage), "Login failed: wrong name or password");
  EXPECT_NE(phone.log.str().find("Login Error: wrong name or password"), std::string::npos);
  EXPECT_FALSE(phone.network().IsLoggedIn());
  EXPECT_EQ(phone.Name(), "");
  // Asks for the key itself, because reading the value could not tell a stored avatar from the
  // default.
  EXPECT_FALSE(phone.device.prefs().HasKey(std::string(profile::AVATAR.name)));
}

TEST(FacebookLogin, ALoginBringsTheFirstNameThePhotoAndTheCloudCopyAndTheEditorAndLogoutFollowIt) {
  Backend backend;
  // The account's progress, made on another phone.
  int progress = 0;
  {
    Phone other(backend.port());
    other.LoadMenu();
    other.LogInWithForm(paths::kLogin, "Ada Lovelace", "right");
    ASSERT_TRUE(other.network().IsLoggedIn());
    {
      engine::DeviceScope scope(other.device);
      // UpdatePlayerPoints also starts an upload. The Idle after this block waits for it; without
      // that wait the second phone might download the older record.
      core::LeaderBoardManager::instance->UpdatePlayerPoints(120);
    }
    ASSERT_TRUE(other.Idle());
    progress = other.Int(profile::XP);
    // A lower bound, because the first login of a new account may already have given a point: 1 +
    // 120 makes 121.
    ASSERT_GE(progress, 120);
  }

  Phone phone(backend.port());
  phone.LoadMenu();
  phone.LogInWithForm(paths::kLogin, "Ada Lovelace", "right");
  ASSERT_TRUE(phone.network().IsLoggedIn());
  // The account is called "Ada Lovelace"; the profile and the menu take only the part before the
  // space.
  EXPECT_EQ(phone.Name(), "Ada");
  EXPECT_EQ(phone.TextOf(scenes::menu_screen::kPlayerName), "Ada");
  EXPECT_EQ(phone.Int(profile::XP), progress) << "the first phone's progress came down";
  // The stored avatar -1 stands for the social photo, while 0 and up are the built-in pictures.
  // Choosing avatar 0 in the editor later stores -1 again for the same reason.
  EXPECT_EQ(phone.Int(profile::AVATAR), -1);
  EXPECT_FALSE(phone.Shown(paths::kLoginPanel));
  EXPECT_FALSE(phone.Shown(paths::kLoader));
  // A copy, so that the later comparisons still have the photo after the menu's pictures have
  // changed.
  const engine::Sprite photo = phone.settings().playerFacebookAvatar;
  ASSERT_TRUE(photo) << "the photo was downloaded";
  // Comparing textures shows that the menu picture, the settings and the editor's first entry
  // share one downloaded image.
  EXPECT_EQ(photo.texture, phone.PictureOf(paths::kPicture).texture);
  EXPECT_EQ(phone.settings().playerAvatar.texture, photo.texture);
  EXPECT_EQ(phone.PictureOf(paths::AvatarPath(0) + "/Frame/Picture").texture, photo.texture);
  phone.Screenshot("logged-in.png");

  // The editor: an empty name is refused and the editor stays; another avatar and a name are kept.
  phone.Tap(paths::kEdit);
  ASSERT_TRUE(phone.Shown(paths::kEditPanel));
  phone.device.Advance(0.5);  // past the panel's fade
  phone.Screenshot("editor.png");
  phone.Type(paths::kNameField, "");
  phone.Tap(paths::kSave);
  EXPECT_TRUE(phone.Shown(paths::kEditPanel));
  EXPECT_EQ(phone.Name(), "Ada");
  // Two steps lead from avatar 0 to avatar 2, and half a second passes before the tap on it. The
  // way back below takes two steps as well.
  phone.Tap(paths::kAvatarNext);
  phone.Tap(paths::kAvatarNext);
  phone.device.Advance(0.5);
  phone.Tap(paths::AvatarPath(2));
  phone.Type(paths::kNameField, "Countess");
  phone.Tap(paths::kSave);
  EXPECT_FALSE(phone.Shown(paths::kEditPanel));
  EXPECT_EQ(phone.Name(), "Countess");
  EXPECT_EQ(phone.Int(profile::AVATAR), 2);
  EXPECT_EQ(phone.PictureOf(paths::kPicture).texture,
            phone.PictureOf(paths::AvatarPath(2) + "/Frame/Picture").texture);

  // Avatar 0 while logged in is the social photo.
  phone.Tap(paths::kEdit);
  phone.Tap(paths::kAvatarPrevious);
  phone.Tap(paths::kAvatarPrevious);
  phone.device.Advance(0.5);
  phone.Tap(paths::AvatarPath(0));
  phone.Tap(paths::kSave);
  EXPECT_EQ(phone.Int(profile::AVATAR), -1);
  EXPECT_EQ(phone.PictureOf(paths::kPicture).texture, photo.texture);
  // Lets whatever the save sent finish first, so that no answer arrives in the middle of the
  // logout checks.
  ASSERT_TRUE(phone.Idle());

  // Logout from the settings: a new guest with the default picture and no gems; the rest stays.
  profile::SetInt(phone.device.prefs(), profile::GEMS, 14);
  const int coins = phone.Int(profile::COINS);
  const std::string strikers = profile::GetString(phone.device.prefs(), profile::STRIKERS);
  phone.Tap(scenes::menu_screen::kSettings);
  // The button's picture follows the login state: the logout sprite here, the login sprite once
  // the tap below has logged out.
  EXPECT_EQ(phone.PictureOf(paths::kSocialButton).texture,
            phone.Object("FacebookLogin")->GetComponent<social::FacebookLogin>()->logOutSprite.texture);
  phone.Tap(paths::kSocialButton);
  EXPECT_FALSE(phone.network().IsLoggedIn());
  EXPECT_TRUE(std::regex_match(phone.Name(), std::regex("Guest[1-9][0-9]{3}")));
  EXPECT_EQ(phone.Int(profile::AVATAR), 0);
  // The balance was set to 14 before the logout, so a zero here can only come from the logout.
  EXPECT_EQ(phone.Int(profile::GEMS), 0);
  EXPECT_EQ(phone.TextOf(paths::kGems), "0");
  EXPECT_EQ(phone.Int(profile::COINS), coins);
  EXPECT_EQ(phone.Int(profile::XP), progress);
  EXPECT_EQ(profile::GetString(phone.device.prefs(), profile::STRIKERS), strikers);
  const social::FacebookLogin& login = *phone.Object("FacebookLogin")->GetComponent<social::FacebookLogin>();
  EXPECT_EQ(phone.PictureOf(paths::kPicture).texture, login.defaultAvatar.texture);
  EXPECT_EQ(phone.PictureOf(paths::AvatarPath(0) + "/Frame/Picture").texture, login.defaultAvatar.texture);
  EXPECT_EQ(phone.PictureOf(paths::kSocialButton).texture,
            phone.Object("FacebookLogin")->GetComponent<social::FacebookLogin>()->logInSprite.texture);
}

TEST(FacebookLogin, ALoginOutlivesTheRunInItsOwnFileUntilALogout) {
  Backend backend;
  // Each run below sits in its own block, so one device is closed before the next opens the same
  // two files.
  const std::filesystem::path profileFile = backend.dir() / "profile.db";
  const std::filesystem::path loginFile = backend.dir() / "profile.db-login";
  {
    Phone run(backend.port(), profileFile, loginFile);
    run.LoadMenu();
    run.LogInWithForm(paths::kLogin, "Grace Hopper", "cobol");
    ASSERT_TRUE(run.network().IsLoggedIn());
  }
  struct stat info {};
  ASSERT_EQ(::stat(loginFile.c_str(), &info), 0);
  // Only the owner may read or write the kept login. The mask drops the file type bits that
  // st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  {
    std::ifstream in(loginFile);
    // Searched as raw text, so the password would be found under whatever key it was stored.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("cobol"), std::string::npos);
  }
  std::string userId;
  {
    Phone run(backend.port(), profileFile, loginFile);
    run.LoadMenu();
    EXPECT_FALSE(run.Shown(kDialog));
    EXPECT_FALSE(run.Shown(paths::kLoginPanel));
    // Nothing was typed in this run, so the login can only come from the kept file.
    ASSERT_TRUE(run.network().IsLoggedIn()) << run.log.str();
    userId = run.network().UserId();
    EXPECT_EQ(run.Name(), "Grace");
    EXPECT_NE(run.log.str().find("Success: Fetched data"), std::string::npos);
    // The menu again in the same run: no new download, the same photo.
    const engine::Sprite photo = run.settings().playerFacebookAvatar;
    ASSERT_TRUE(photo);
    // Empties the log, so that the searches below see only what the second load of the menu wrote.
    run.log.str("");
    run.LoadMenu();
    EXPECT_NE(run.log.str().find("Not downloading user data. Using cached data"), std::string::npos);
    EXPECT_EQ(run.log.str().find("Success: Fetched data"), std::string::npos);
    EXPECT_EQ(run.PictureOf(paths::kPicture).texture, photo.texture);
    // The access token must not show up in the log either; this covers the lines written since the
    // log was emptied.
    EXPECT_EQ(run.log.str().find(run.network().CurrentAccessToken()->tokenString), std::string::npos);

    run.Tap(scenes::menu_screen::kSettings);
    run.Tap(paths::kSocialButton);
    ASSERT_TRUE(run.Idle());
    // Logging out deletes the kept login, which is why the last run below starts logged out on the
    // same profile.
    EXPECT_FALSE(std::filesystem::exists(loginFile));
  }
  Phone run(backend.port(), profileFile, loginFile);
  run.LoadMenu();
  EXPECT_FALSE(run.network().IsLoggedIn());
}

TEST(FacebookLogin, AKeptLoginThatIsRevokedDamagedOrOpenToOthersStartsLoggedOut) {
  Backend backend;
  // The lambdas hold these by reference, so the new paths set in each turn of the loop reach them.
  std::filesystem::path profileFile, loginFile;
  // Leaves a kept login behind: the phone is destroyed on return, so its files are closed before
  // the case spoils them.
  const auto keptByALogin = [&] {
    Phone run(backend.port(), profileFile, loginFile);
    run.LoadMenu();
    if (run.network().IsLoggedIn()) return;
    run.LogInWithForm(paths::kLogin, "Alan Turing", "enigma");
  };
  // One way to spoil a kept login, with the text the next start must log because of it.
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"revoked at the service",
       [&] {
         // Revokes the login at the service and leaves the file as it was, so the refusal has to
         // come from the backend.
         std::ifstream in(loginFile);
         const nlohmann::json kept = nlohmann::json::parse(in);
         ASSERT_EQ(backend.client()
                       .Post("/social/device-logins/revoke",
                             nlohmann::json{{"device_login", kept["device_login"]}}.dump())
                       .status,
                   200);
       },
       "the kept login was refused"},
      {"damaged", [&] { std::ofstream(loginFile, std::ios::trunc) << "{\"server\": 12"; }, "it is damaged"},
      {"readable by others",
       [&] {
         // Adds one bit, from 0600 to 0604. The content stays valid, so the permissions alone must
         // cause the refusal.
         std::filesystem::permissions(loginFile, std::filesystem::perms::others_read,
                                      std::filesystem::perm_options::add);
       },
       "others may read it"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Each case is another player's phone.
    profileFile = backend.dir() / ("profile-" + std::to_string(i) + ".db");
    loginFile = backend.dir() / ("profile-" + std::to_string(i) + ".db-login");
    keptByALogin();
    // Without this check a login that was never kept would look like a refused one.
    ASSERT_TRUE(std::filesystem::exists(loginFile));
    c.spoil();
    Phone run(backend.port(), profileFile, loginFile);
    run.LoadMenu();
    EXPECT_FALSE(run.network().IsLoggedIn());
    // Each case has its own text, so a case cannot pass because the login failed for another
    // reason.
    EXPECT_NE(run.log.str().find(c.logged), std::string::npos) << run.log.str();
    // A refused login is removed, so the next start does not try it again.
    EXPECT_FALSE(std::filesystem::exists(loginFile));
    EXPECT_FALSE(run.Shown(kDialog));
  }
}

}  // namespace
