// The house-ads client: loads that take device time and fail when forced, the banner strip, the
// interstitial card and the rewarded video on the screen, their close controls tapped through pointer
// events while the game beneath gets no touch, and events that arrive on the worker thread one frame
// after they happen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using engine::ads::AdEvents;
using engine::ads::AdsClient;
using engine::ads::AdsOptions;

// Device time moves in steps of one sixtieth of a second wherever a test ticks by hand.
constexpr double kFrame = 1.0 / 60.0;

// An environment variable that is unset or empty falls through to an ads folder under gtest's
// temporary directory. Testing the first character is what makes an empty value count as unset.
std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "ads";
}

// What the handlers heard, in order, and on which threads.
struct Heard {
  // Guards both vectors, because handlers append on the worker thread while the test body reads on
  // the main one.
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;

  // The returned closure copies the text but holds a pointer to this Heard, so everything it
  // records lands in the same two vectors.
  std::function<void()> Note(std::string what) {
    return [this, what] { Add(what); };
  }
  // Both entries are pushed under one lock, so threads[i] is the thread that reported events[i].
  void Add(const std::string& what) {
    std::lock_guard lock(mutex);
    events.push_back(what);
    threads.push_back(std::this_thread::get_id());
  }
  // Returns a copy taken under the lock, so a test can compare it while handlers may still be
  // appending.
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex);
    return events;
  }
  // Fills a whole set of handlers that differ only in their text: All("card") records "card
  // loaded", "card opening" and so on. A failure keeps its message after the colon, while a reward
  // is noted without its contents.
  AdEvents All(const std::string& prefix) {
    return {.loaded = Note(prefix + " loaded"),
            .failed = [this, prefix](const std::string& message) { Add(prefix + " failed: " + message); },
            .opening = Note(prefix + " opening"),
            .closed = Note(prefix + " closed"),
            .rewarded = [this, prefix](const engine::ads::Reward&) { Add(prefix + " rewarded"); }};
  }
};

// The game beneath the adverts: a button over the whole screen and a component that polls the pointer.
class PointerWatcher : public engine::Component {
 public:
  // Counts the frames in which button 0 went down. It is read straight from the input state, so it
  // also catches a press that leaks past the interface to the game.
  int presses = 0;
  void Update() override {
    if (device().input().GetMouseButtonDown(0)) ++presses;
  }
};

// A whole device with a small game on it. A tap that no advert swallows shows up in gameClicks and
// in the watcher's presses, which is how the tests tell who received a touch.
struct Phone {
  engine::Device device;
  // Points into the device, which owns the client through AddSubsystem, so it is valid only while
  // this Phone lives.
  AdsClient* ads;
  int gameClicks = 0;
  PointerWatcher* watcher;

  // The device member is declared first and so is complete before the body adds subsystems and
  // objects to it.
  explicit Phone(AdsOptions options = {}) : device(Options()) {
    device.AddSubsystem(std::make_unique<engine::Renderer>(device));
    device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
    ads = &device.AddSubsystem(std::make_unique<AdsClient>(device, options));
    engine::GameObject& canvas = device.CreateGameObject("Game");
    canvas.AddComponent<engine::Canvas>();
    engine::GameObject& button = device.CreateGameObject("Play", &canvas.transform());
    // Stretched over its canvas, the button lies under every point a test taps, so a missed click
    // cannot be blamed on the tap's position.
    button.AddComponent<engine::RectTransform>().Stretch();
    button.AddComponent<engine::Image>();
    // The listener captures this Phone's address, so a Phone has to stay where it was constructed.
    button.AddComponent<engine::Button>().onClick.AddListener([this] { ++gameClicks; });
    watcher = &device.CreateGameObject("Watcher").AddComponent<PointerWatcher>();
    device.Tick(kFrame);
  }

  // Static because the constructor calls it to build the device, before any other member exists.
  // The points the tests tap assume this 450 by 800 portrait screen.
  static engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.screen.width = 450;
    options.screen.height = 800;
    return options;
  }

  // Finds hidden objects too, so a test can tell an advert that exists but is hidden from one that
  // was never built.
  engine::GameObject* Object(std::string_view path) { return device.FindIncludingInactive(path); }
  // False for a missing object as well as for an inactive one.
  bool Shown(std::string_view path) {
    engine::GameObject* object = Object(path);
    return object && object->activeInHierarchy();
  }
  // A missing object and one without text both give an empty string, so a check has to ask for
  // some particular or non-empty text to prove anything.
  std::string TextOf(std::string_view path) {
    engine::GameObject* object = Object(path);
    return object ? engine::ShownText(*object).value_or("") : "";
  }
  // Height is counted from the bottom of the screen here. The press and release are injected
  // together and three frames then pass, which leaves time for the tap to act and for a worker
  // event, one frame late, to arrive.
  void TapAt(glm::vec2 at) {
    device.input().InjectPointer({engine::PointerEvent::Kind::kDown, at});
    device.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
    device.Advance(3 * kFrame);
  }
  // Taps a control the way a finger does; fails when it cannot be tapped (hidden or covered).
  void Tap(std::string_view path) {
    engine::GameObject* object = Object(path);
    // A fatal assertion returns from Tap alone. The calling test carries on, so its later checks
    // may fail as well.
    ASSERT_NE(object, nullptr) << path;
    const engine::ClickPoint click = engine::ClickTarget(*object);
    ASSERT_TRUE(click) << path << ": " << click.refusal;
    // ClickTarget counts height from the top and TapAt from the bottom: on the 800-high screen a y
    // of 60 becomes 740.
    TapAt({click.x, static_cast<float>(device.screen().height) - click.y});
  }
  // Screenshot's result is false on success, hence the inverted expectation.
  void Picture(const std::string& name) {
    std::filesystem::create_directories(PictureDir());
    EXPECT_FALSE(device.GetSubsystem<engine::Renderer>()->Screenshot(PictureDir() / name));
  }
};

// These paths are resolved by name from the root object, so renaming an object inside the adverts
// makes Object return null and Shown return false.
constexpr std::string_view kBanner = "House Ads/Banner";
constexpr std::string_view kInterstitial = "House Ads/Interstitial";
constexpr std::string_view kInterstitialClose = "House Ads/Interstitial/Card/Close";
constexpr std::string_view kVideo = "House Ads/Rewarded Video";
constexpr std::string_view kVideoClose = "House Ads/Rewarded Video/Close";
constexpr std::string_view kCountdown = "House Ads/Rewarded Video/Countdown";

// Flags a worker-thread handler sets, read by a component's Update on the main thread.
class FlagReader : public engine::Component {
 public:
  // Has to be set before the component's first Update, which reads through it without a null
  // check.
  std::atomic<bool>* flag = nullptr;
  int frame = 0;
  // Stays at -1 until the flag is first seen set, then keeps that frame's number for good.
  int firstSeen = -1;
  void Update() override {
    ++frame;
    if (firstSeen < 0 && flag->load()) firstSeen = frame;
  }
};

TEST(AdsClient, ABannerLoadsOnTheDeviceClockShowsHidesAndReportsOnTheWorkerOneFrameLater) {
  Phone phone;
  Heard heard;
  // Atomic because the handler writes it on the worker thread while FlagReader polls it on the
  // main thread.
  std::atomic<bool> loaded{false};
  auto banner =
      phone.ads->CreateBanner(std::string(engine::ads::HOUSE_BANNER_UNIT), engine::ads::AdSize::Banner(),
                              engine::ads::AdPosition::kBottom, {.loaded = [&] {
                                loaded = true;
                                heard.Add("loaded");
                              }});
  auto& reader = phone.device.CreateGameObject("Reader").AddComponent<FlagReader>();
  reader.flag = &loaded;
  banner->LoadAd();
  phone.device.Advance(0.5);
  EXPECT_FALSE(banner->IsLoaded()) << "a load takes a second of device time";
  EXPECT_FALSE(phone.ads->bannerShown());
  ASSERT_NE(phone.Object(kBanner), nullptr) << "tools can ask about an advert that was never shown";
  EXPECT_FALSE(phone.Shown(kBanner));

  // Allows up to 120 frames, two seconds and so twice the load time, and notes the reader's frame
  // number when the load completes. If that is frame 60, the flag must first be seen in frame 61.
  int completedAt = -1;
  for (int i = 0; i < 120 && completedAt < 0; ++i) {
    phone.device.Tick(kFrame);
    if (banner->IsLoaded()) completedAt = reader.frame;
  }
  ASSERT_GE(completedAt, 0);
  // The handler runs between the completing frame and this one's Update, so this tick is where the
  // reader should find the flag set.
  phone.device.Tick(kFrame);
  EXPECT_EQ(reader.firstSeen, completedAt + 1) << "the event reaches the game in the next frame's Update";
  ASSERT_EQ(heard.Events(), std::vector<std::string>{"loaded"});
  EXPECT_NE(heard.threads[0], std::this_thread::get_id()) << "events come from the worker thread";

  EXPECT_TRUE(phone.ads->bannerShown()) << "a loaded banner is on the screen unless hidden";
  EXPECT_TRUE(phone.Shown(kBanner));
  EXPECT_NE(phone.TextOf(std::string(kBanner) + "/Headline"), "");
  phone.Picture("banner.png");
  // Half way across the screen and 20 pixels above its bottom edge, where the banner sits, so the
  // click has to pass through it to reach the button.
  phone.TapAt({225, 20});
  EXPECT_EQ(phone.gameClicks, 1) << "the banner takes no touches";

  // Hiding keeps the loaded advert: Show brings it back with no second LoadAd.
  banner->Hide();
  phone.device.Tick(kFrame);
  EXPECT_FALSE(phone.Shown(kBanner));
  banner->Show();
  phone.device.Tick(kFrame);
  EXPECT_TRUE(phone.Shown(kBanner));
  banner->Destroy();
  phone.device.Tick(kFrame);
  EXPECT_FALSE(phone.Shown(kBanner));
  EXPECT_FALSE(phone.ads->bannerShown());
}

TEST(AdsClient, LoadsFailWhenForcedOrForAUnitTheClientDoesNotServe) {
  struct Case {
    const char* name;
    std::string unit;
    // Three separate ways to force a failure: when the client is built, through the stored
    // profile, and by a call during the load. At most one is used per case.
    bool forceOption;
    bool forceKey;
    bool forceAtRunTime;
    std::string message;  // part of the failure's message; empty: the load succeeds
  };
  const std::vector<Case> cases = {
      {"served", std::string(engine::ads::HOUSE_INTERSTITIAL_UNIT), false, false, false, ""},
      {"unknown unit", "ca-app-pub-0000/123", false, false, false,
       "Unknown advert unit 'ca-app-pub-0000/123'"},
      {"forced by the option", std::string(engine::ads::HOUSE_INTERSTITIAL_UNIT), true, false, false,
       "No fill"},
      {"forced by the profile key", std::string(engine::ads::HOUSE_INTERSTITIAL_UNIT), false, true, false,
       "No fill"},
      {"forced while the game runs", std::string(engine::ads::HOUSE_INTERSTITIAL_UNIT), false, false, true,
       "No fill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device for each case keeps a forced failure or a stored key from leaking into the
    // next.
    Phone phone(AdsOptions{.forceLoadFailures = c.forceOption});
    // The key is written after the client was built, so the case passes only if the client looks
    // at the profile later than its own construction.
    if (c.forceKey) phone.device.prefs().SetInt(engine::ads::FORCE_FAILURES_KEY, 1);
    Heard heard;
    auto card = phone.ads->CreateInterstitial(c.unit, heard.All("card"));
    card->LoadAd();
    // The load is already under way here, so the outcome has to be settled when it completes and
    // not when it starts.
    if (c.forceAtRunTime) phone.ads->SetForceLoadFailures(true);
    // Long enough for the one-second load and the extra frame its event needs.
    phone.device.Advance(1.2);
    EXPECT_EQ(card->IsLoaded(), c.message.empty());
    const std::vector<std::string> events = heard.Events();
    // Exactly one event: a load reports success or failure, not both and not twice.
    ASSERT_EQ(events.size(), 1u);
    if (c.message.empty()) {
      EXPECT_EQ(events[0], "card loaded");
    } else {
      EXPECT_NE(events[0].find("card failed: " + c.message), std::string::npos) << events[0];
      card->Show();
      phone.device.Advance(0.1);
      EXPECT_FALSE(phone.ads->interstitialShown()) << "a failed card cannot be shown";
    }
  }
}

TEST(AdsClient, TheInterstitialShowsOnceTakesEveryTouchAndClosesAtItsControlOrByItself) {
  Phone phone;
  Heard heard;
  auto card =
      phone.ads->CreateInterstitial(std::string(engine::ads::HOUSE_INTERSTITIAL_UNIT), heard.All("card"));
  // Asking too early does nothing visible, and the same handle can still be loaded and shown
  // afterwards.
  card->Show();
  phone.device.Advance(0.1);
  EXPECT_FALSE(phone.ads->interstitialShown()) << "nothing is shown before a load";
  card->LoadAd();
  phone.device.Advance(1.2);
  ASSERT_TRUE(card->IsLoaded());

  card->Show();
  phone.device.Tick(kFrame);
  EXPECT_TRUE(phone.Shown(kInterstitial)) << "the card is in the picture of the frame that asked for it";
  phone.device.Tick(kFrame);
  EXPECT_FALSE(card->IsLoaded()) << "a shown card is used up";
  EXPECT_NE(phone.TextOf(std::string(kInterstitial) + "/Card/Band/Tag").find("HOUSE AD"), std::string::npos);
  phone.Picture("interstitial.png");

  const int watched = phone.watcher->presses;
  // Well inside the screen, 100 pixels below its top, but away from the close control. The Play
  // button lies under this point too.
  phone.TapAt({100, 700});
  EXPECT_EQ(phone.gameClicks, 0) << "the interface beneath gets no tap";
  EXPECT_EQ(phone.watcher->presses, watched) << "nor does the game beneath";
  EXPECT_TRUE(phone.Shown(kInterstitial)) << "a tap beside the close control does not close it";

  phone.Tap(kInterstitialClose);
  EXPECT_FALSE(phone.Shown(kInterstitial));
  EXPECT_FALSE(phone.ads->interstitialShown());
  EXPECT_EQ(heard.Events(), (std::vector<std::string>{"card loaded", "card opening", "card closed"}));
  EXPECT_EQ(phone.gameClicks, 0);
  // The same point that reached nothing while the card was up now clicks the button, so the
  // earlier silence came from the card.
  phone.TapAt({100, 700});
  EXPECT_EQ(phone.gameClicks, 1) << "the game has the pointer back";

  // Loaded again and left alone, it closes by itself.
  card->LoadAd();
  phone.device.Advance(1.2);
  card->Show();
  // After 1.5 s the clock says 4 s, and 5.1 s after Show the card is gone. That fits a life of
  // five seconds whose remaining 3.5 s is rounded up.
  phone.device.Advance(1.5);
  EXPECT_EQ(phone.TextOf(std::string(kInterstitial) + "/Card/Clock"), "Closes by itself in 4 s");
  phone.device.Advance(3.6);
  EXPECT_FALSE(phone.ads->interstitialShown());
  EXPECT_EQ(heard.Events().back(), "card closed");
}

TEST(AdsClient, TheRewardedVideoCountsDownRewardsAtTheEndAndNotWhenClosedEarly) {
  Phone phone;
  Heard heard;
  engine::ads::RewardedVideo& video = phone.ads->rewardedVideo();
  // The handlers are set once and serve both rounds below, since the second load and show are
  // recorded without setting them again.
  video.SetEvents(heard.All("video"));
  video.LoadAd(std::string(engine::ads::HOUSE_REWARDED_UNIT));
  phone.device.Advance(1.2);
  ASSERT_TRUE(video.IsLoaded());

  // Closed early: no reward.
  video.Show();
  phone.device.Advance(2.5);
  EXPECT_TRUE(phone.ads->videoShown());
  // The countdown rounds up as well: 2.5 s in it says 4 s, and by 6.1 s the reward has been given.
  EXPECT_EQ(phone.TextOf(kCountdown), "Reward in 4 s");
  phone.Tap(kVideoClose);
  EXPECT_FALSE(phone.ads->videoShown());
  EXPECT_EQ(heard.Events(), (std::vector<std::string>{"video loaded", "video opening", "video closed"}));
  EXPECT_FALSE(video.IsLoaded()) << "the game must load the next one";

  // Watched to the end: rewarded once, then closed by its control.
  video.LoadAd(std::string(engine::ads::HOUSE_REWARDED_UNIT));
  phone.device.Advance(1.2);
  video.Show();
  phone.device.Advance(3.0);
  phone.Picture("rewarded_video.png");
  phone.device.Advance(3.1);
  EXPECT_EQ(phone.TextOf(kCountdown), "Reward earned!");
  // Unlike the interstitial, a finished video stays up however long it is left here, until its
  // control is tapped.
  phone.device.Advance(2.0);
  EXPECT_TRUE(phone.ads->videoShown()) << "the player closes the video";
  phone.Picture("rewarded_video_earned.png");
  phone.Tap(kVideoClose);
  const std::vector<std::string> events = heard.Events();
  // Skips the three events of the round closed early, which were compared above.
  EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()),
            (std::vector<std::string>{"video loaded", "video opening", "video rewarded", "video closed"}));
  EXPECT_EQ(phone.gameClicks, 0);
}

TEST(AdsClient, DestroyingAnAdvertDropsItsHandlersAndAHandleOutlivesTheClient) {
  Heard heard;
  // Declared outside the block so that the handle is still held after the Phone, and the client
  // with it, is destroyed.
  std::shared_ptr<engine::ads::InterstitialAd> card;
  {
    Phone phone;
    card =
        phone.ads->CreateInterstitial(std::string(engine::ads::HOUSE_INTERSTITIAL_UNIT), heard.All("card"));
    card->LoadAd();
    // Destroyed while its load is pending. The wait that follows is longer than a load, so an
    // event that was going to come would have come.
    card->Destroy();
    phone.device.Advance(1.2);
    EXPECT_TRUE(heard.Events().empty());
    EXPECT_FALSE(card->IsLoaded());
  }
  // With the client gone, these calls must do nothing and return normally, and the handle must
  // still answer that nothing is loaded.
  card->LoadAd();
  card->Show();
  EXPECT_FALSE(card->IsLoaded());
}

}  // namespace
