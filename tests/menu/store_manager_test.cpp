// The striker store as a player uses it: the shop button of the menu, taps on the entries and on the
// dialogs, and what the profile keys, the labels, the sounds and the analytics log say afterwards.
#include "menu/store_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/profile_cloud.h"
#include "menu_test_device.h"
#include "platform/analytics.h"
#include "scenes/art/striker_art.h"
#include "scenes/store_panel.h"

namespace menu::testing {
namespace {

namespace profile = core::profile;
namespace store_paths = scenes::store_panel;
using Calls = std::vector<std::string>;

// Entries of the store's catalogue used below (prices of the scene data).
constexpr int kCoinEntry = 4;     // 5000 coins
constexpr int kCheapEntry = 2;    // 2000 coins
constexpr int kGemEntry = 7;      // 25 gems
constexpr int kDearGemEntry = 8;  // 40 gems

// Leaves the balances unset, so a test that stores none plays with the fallbacks of 5000 coins and
// 10 gems. Call it after any DeleteAll and before LoadMenu.
void ReturningPlayer(MenuTestDevice& menu) {
  profile::SetString(menu.prefs(), profile::NAME, "Ann");
  profile::SetInt(menu.prefs(), profile::SHOW_HELP, 0);
}

// Looks the store up anew on each call, because loading the menu again creates another
// StoreManager and a kept reference would point at the old one.
StoreManager& Store(MenuTestDevice& menu) {
  engine::GameObject* object = menu.Object(store_paths::kManager);
  EXPECT_NE(object, nullptr);
  return *object->GetComponent<StoreManager>();
}

// What entry `index` shows: 'I' in use (its frame), 'U' owned (offers to be used), 'B' for sale (its
// price). The face must agree with what the labels say.
char Shows(MenuTestDevice& menu, int index) {
  const StoreManager& store = Store(menu);
  const bool framed = menu.Shown(store_paths::RowPath(index, "Selector"));
  const bool priced = !menu.TextOf(store_paths::RowPath(index, "Button/Price")).empty();
  const bool currency = menu.Shown(store_paths::RowPath(index, "Button/Currency"));
  const engine::Sprite& face =
      menu.Object(store_paths::RowPath(index, "Button"))->GetComponent<engine::Image>()->sprite;
  // Each letter needs the frame, the price, the currency icon and the button's sprite to agree. A
  // half-updated entry, such as a framed one that still has its price, gives '?', which no
  // expected string contains.
  if (framed && !priced && !currency && face == store.inUseSprite) return 'I';
  if (!framed && !priced && !currency && face == store.useSprite) return 'U';
  if (!framed && priced && currency && face == store.buySprite) return 'B';
  return '?';
}

// One letter per entry in catalogue order, so the position in the string is the design's index:
// "IUBBBBBBBB" means 0 in use, 1 owned and the rest for sale.
std::string AllShown(MenuTestDevice& menu) {
  std::string shown;
  for (std::size_t i = 0; i < Store(menu).strikers.size(); ++i) shown += Shows(menu, static_cast<int>(i));
  return shown;
}

// Returns a copy, so events logged later do not change a result already taken. A device without
// the analytics subsystem counts as having logged nothing.
std::vector<engine::AnalyticsEvent> Events(MenuTestDevice& menu) {
  auto* analytics = menu.device.GetSubsystem<engine::Analytics>();
  if (!analytics) return {};
  return {analytics->events().begin(), analytics->events().end()};
}

// Builds the whole expected event, so that a comparison covers the name and the three attributes
// together. `mode` is 0 for a price in coins and 1 for one in gems.
engine::AnalyticsEvent StrikerEvent(std::string_view name, int64_t price, int64_t index, int64_t mode) {
  return {std::string(name),
          {{"striker_price", price}, {"striker_index", index}, {"striker_buy_mode", mode}}};
}

// The menu must be loaded first. A failed ASSERT here leaves only this helper; the calling test
// goes on and reports its own failures.
void OpenStore(MenuTestDevice& menu) {
  menu.Tap(paths::kShop);
  ASSERT_TRUE(menu.Shown(store_paths::kPanel));
}

TEST(StoreCatalogue, FollowsTheStrikerPicturesWithTwoFreeDesigns) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  const StoreManager& store = Store(menu);
  // Fatal, because the loop below uses the store's indexes to ask the art for names.
  ASSERT_EQ(store.strikers.size(), static_cast<std::size_t>(art::StrikerDesignCount()));
  for (std::size_t i = 0; i < store.strikers.size(); ++i) {
    EXPECT_EQ(store.strikers[i].tagIndex, static_cast<int32_t>(i)) << "every entry has its row";
    EXPECT_EQ(menu.TextOf(store_paths::RowPath(static_cast<int>(i), "Name")),
              art::StrikerDesignName(static_cast<int>(i)));
  }
  // Only existence is asked for, not visibility, since this test never opens the store.
  for (std::string_view path : store_paths::kPaths) EXPECT_NE(menu.Object(path), nullptr) << path;
}

TEST(StoreStates, FollowTheOwnedListAndTheEquippedIndex) {
  struct Case {
    const char* name;
    std::optional<std::string> owned;  // absent: the key is not stored
    std::optional<int32_t> equipped;
    const char* shown;
  };
  // An absent list means the free designs 0 and 1, while a stored empty one owns nothing, so there
  // even those two are for sale. The equipped entry shows as in use whether or not the list names
  // it, and an equipped index outside the catalogue falls back to 0: "0:1:4" with 99 frames 0 and
  // leaves 1 and 4 owned. With "x:1" design 0 still shows as owned, although the list does not
  // name it.
  const Case cases[] = {
      {"fresh profile", std::nullopt, std::nullopt, "IUBBBBBBBB"},
      {"1:3 with 0 in use: 0 is owned by rule", "1:3", 0, "IUBUBBBBBB"},
      {"empty list: only the equipped entry", "", 2, "BBIBBBBBBB"},
      {"duplicates", "0:1:1:4", 4, "UUBBIBBBBB"},
      {"a word among the numbers", "x:1", 1, "UIBBBBBBBB"},
      {"a negative number", "-3", 0, "IBBBBBBBBB"},
      {"a number past 32 bits", "99999999999", 0, "IBBBBBBBBB"},
      {"only separators", "::", 0, "IBBBBBBBBB"},
      {"spaces and signs are no numbers", " 4:+5:6 ", 0, "IBBBBBBBBB"},
      {"a number past the catalogue", "0:1:42", 1, "UIBBBBBBBB"},
      {"equipped past the catalogue: design 0, as the modes show", "0:1:4", 99, "IUBBUBBBBB"},
      {"equipped below zero", "0:1:4", -1, "IUBBUBBBBB"},
  };
  MenuTestDevice menu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one device, so without this a case with an absent key would see the value of
    // the case before it.
    menu.prefs().DeleteAll();
    ReturningPlayer(menu);
    if (c.owned) profile::SetString(menu.prefs(), profile::STRIKERS, *c.owned);
    if (c.equipped) profile::SetInt(menu.prefs(), profile::STRIKER, *c.equipped);
    menu.LoadMenu();
    OpenStore(menu);
    EXPECT_EQ(AllShown(menu), c.shown);
    // Showing the store reads the keys and never rewrites them.
    EXPECT_EQ(menu.prefs().HasKey("strikers"), c.owned.has_value());
  }
}

TEST(StoreBuying, EnoughCoinsDebitsOnceAppendsInOrderOfPurchaseAndEquips) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  profile::SetInt(menu.prefs(), profile::COINS, 9000);
  // The repeated 1 is there on purpose: the purchase has to rewrite the list, not just add to its
  // text.
  profile::SetString(menu.prefs(), profile::STRIKERS, "0:1:1:6");
  menu.LoadMenu();
  OpenStore(menu);
  EXPECT_EQ(menu.TextOf(store_paths::kCoins), "9000");
  EXPECT_EQ(menu.TextOf(store_paths::kGems), "10");
  // Reading the sounds also clears them. The result is dropped here so that the next reading holds
  // the offer's click alone.
  menu.Sounds();

  menu.Tap(store_paths::RowPath(kCoinEntry, "Button"));
  EXPECT_TRUE(menu.Shown(store_paths::kBuyPanel));
  EXPECT_EQ(menu.TextOf(store_paths::kBuyMessage), "Buy this striker for 5000 coins?");
  EXPECT_EQ(menu.Sounds(), Calls{"click"});
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 9000)
      << "nothing is debited before the confirmation";

  menu.Tap(store_paths::kBuyConfirm);
  EXPECT_FALSE(menu.Shown(store_paths::kBuyPanel));
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 4000);
  // "0:1:1:6" loses its second 1 and gets 4 at the end: the order is that of purchase, not of the
  // numbers.
  EXPECT_EQ(profile::GetString(menu.prefs(), profile::STRIKERS), "0:1:6:4") << "rewritten without duplicates";
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::STRIKER), kCoinEntry);
  EXPECT_EQ(menu.TextOf(store_paths::kCoins), "4000");
  // 4 takes the frame from 0, which stays owned beside 1 and 6.
  EXPECT_EQ(AllShown(menu), "UUBBIBUBBB");
  EXPECT_EQ(menu.Sounds(), (Calls{"click", "coin_collect"}));

  // A second confirmation without a new offer (a stale dialog, a script) buys nothing.
  menu.Run([&] { Store(menu).BuyStriker(); });
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 4000);

  menu.Tap(store_paths::RowPath(kCheapEntry, "Button"));
  menu.Tap(store_paths::kBuyConfirm);
  // The second price comes off what the first left: 4000 - 2000 = 2000.
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 2000);
  EXPECT_EQ(profile::GetString(menu.prefs(), profile::STRIKERS), "0:1:6:4:2");
  // Design 4 gives up the frame to 2 but remains owned.
  EXPECT_EQ(AllShown(menu), "UUIBUBUBBB");

  // The whole log is compared, in order: each offer logs its click and each confirmation its
  // purchase, and the stale confirmation between them adds nothing.
  EXPECT_EQ(Events(menu), (std::vector<engine::AnalyticsEvent>{
                              StrikerEvent("BuyStrikerClick", 5000, kCoinEntry, 0),
                              StrikerEvent("PurchasedStriker", 5000, kCoinEntry, 0),
                              StrikerEvent("BuyStrikerClick", 2000, kCheapEntry, 0),
                              StrikerEvent("PurchasedStriker", 2000, kCheapEntry, 0),
                          }));

  // The menu's own balance, under the store, already shows what is left.
  menu.Tap(store_paths::kClose);
  EXPECT_FALSE(menu.Shown(store_paths::kPanel));
  EXPECT_EQ(menu.TextOf(paths::kCoinsText), "2000");
}

TEST(StoreBuying, GemsAreDebitedFromTheGemsAndAnEmptyListStoresTheIndexAlone) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  profile::SetInt(menu.prefs(), profile::GEMS, 30);
  // Stored as empty, not left absent. An absent key would bring in the free designs and the
  // purchase would write "0:1:7" instead of "7".
  profile::SetString(menu.prefs(), profile::STRIKERS, "");
  menu.LoadMenu();
  OpenStore(menu);
  menu.Tap(store_paths::RowPath(kGemEntry, "Button"));
  EXPECT_EQ(menu.TextOf(store_paths::kBuyMessage), "Buy this striker for 25 gems?");
  menu.Tap(store_paths::kBuyConfirm);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::GEMS), 5);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 5000) << "the coins are not touched";
  EXPECT_EQ(profile::GetString(menu.prefs(), profile::STRIKERS), "7");
  EXPECT_EQ(menu.TextOf(store_paths::kGems), "5");
  // The last event is the purchase, which follows the click that opened the offer; its mode is 1
  // because the price is in gems.
  EXPECT_EQ(Events(menu).back(), StrikerEvent("PurchasedStriker", 25, kGemEntry, 1));
}

TEST(StoreBuying, TooFewCoinsOrGemsShowWhatIsMissingAndChangeNothing) {
  struct Case {
    const char* name;
    int entry;
    const char* balanceKey;
    std::optional<int32_t> balance;  // absent: the fallback
    const char* title;
    const char* message;
  };
  // The message names price less balance: 5000 - 4200 = 800, 25 - 5 = 20, and 40 - 10 = 30 with
  // the fallback. 4999 is the edge, one coin below an offer. The lowest 32-bit balance has to
  // count as 0, giving the full 2000, since subtracting it from the price would overflow. It is
  // written as -2147483647 - 1 because 2147483648 does not fit an int.
  const Case cases[] = {
      {"coins", kCoinEntry, "coins", 4200, "NOT ENOUGH COINS", "You need 800 more coins"},
      {"one coin short", kCoinEntry, "coins", 4999, "NOT ENOUGH COINS", "You need 1 more coins"},
      {"gems", kGemEntry, "gems", 5, "NOT ENOUGH GEMS", "You need 20 more gems"},
      {"absent gems count as the fallback 10", kDearGemEntry, "gems", std::nullopt, "NOT ENOUGH GEMS",
       "You need 30 more gems"},
      {"a damaged balance below zero counts as none", kCheapEntry, "coins", -2147483647 - 1,
       "NOT ENOUGH COINS", "You need 2000 more coins"},
  };
  MenuTestDevice menu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu.prefs().DeleteAll();
    ReturningPlayer(menu);
    // The key comes from the table as text, so one line serves coins and gems, and the same key is
    // read back after the dialog.
    if (c.balance) menu.prefs().SetInt(c.balanceKey, *c.balance);
    menu.LoadMenu();
    OpenStore(menu);
    // The device is shared by the cases, so the check is on the growth of the log and not on its
    // total.
    const std::size_t eventsBefore = Events(menu).size();
    menu.Sounds();
    menu.Tap(store_paths::RowPath(c.entry, "Button"));
    EXPECT_TRUE(menu.Shown(store_paths::kNotEnoughPanel));
    EXPECT_FALSE(menu.Shown(store_paths::kBuyPanel));
    EXPECT_EQ(menu.TextOf(store_paths::kNotEnoughTitle), c.title);
    EXPECT_EQ(menu.TextOf(store_paths::kNotEnoughMessage), c.message);
    EXPECT_EQ(menu.Sounds(), Calls{"click"});
    EXPECT_EQ(Events(menu).size(), eventsBefore) << "no offer, no event";
    menu.Tap(store_paths::kNotEnoughOk);
    EXPECT_FALSE(menu.Shown(store_paths::kNotEnoughPanel));
    EXPECT_TRUE(menu.Shown(store_paths::kPanel));
    // An absent balance must stay absent: the fallback is used for the sum but not written to the
    // profile.
    EXPECT_EQ(menu.prefs().Get(c.balanceKey),
              c.balance ? std::optional<engine::Prefs::Value>(*c.balance) : std::nullopt);
    EXPECT_FALSE(menu.prefs().HasKey("strikers"));
    EXPECT_FALSE(menu.prefs().HasKey("striker"));
    EXPECT_EQ(AllShown(menu), "IUBBBBBBBB");
  }
}

TEST(StoreBuying, CancellingTheOfferChangesNothing) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  OpenStore(menu);
  menu.Tap(store_paths::RowPath(kCheapEntry, "Button"));
  // Drops the click that opened the offer, leaving the cancel button's own to be checked.
  menu.Sounds();
  menu.Tap(store_paths::kBuyCancel);
  EXPECT_FALSE(menu.Shown(store_paths::kBuyPanel));
  EXPECT_EQ(menu.Sounds(), Calls{"click"});
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 5000);
  EXPECT_FALSE(menu.prefs().HasKey("strikers"));
  EXPECT_EQ(Events(menu).size(), 1u) << "the offer was logged, no purchase";
  // Calls the manager directly, past the hidden dialog, so it tests that the offer itself is
  // forgotten. The 5000 coins would cover the price of 2000, and an offer still pending would
  // leave 3000.
  menu.Run([&] { Store(menu).BuyStriker(); });
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 5000) << "a cancelled offer cannot be confirmed";
}

// A quick double tap on a price: the first tap opens the offer, and the second, a few frames later at the
// same point, must land on neither of the offer's buttons, whatever lies under that price.
TEST(StoreBuying, ADoubleTapOnAnyPriceOpensTheOfferAndBuysNothing) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  // Both balances are far above every price, so the first tap always opens an offer and not the
  // dialog for a missing amount.
  profile::SetInt(menu.prefs(), profile::COINS, 50000);
  profile::SetInt(menu.prefs(), profile::GEMS, 100);
  menu.LoadMenu();
  OpenStore(menu);
  // Sends raw pointer events to a point, because the second tap must hit whatever lies there by
  // then, not a control chosen by path. Four frames at 60 a second put the taps about 67 ms apart.
  const auto press = [&](glm::vec2 at) {
    menu.device.input().InjectPointer({engine::PointerEvent::Kind::kDown, at});
    menu.device.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
    for (int frame = 0; frame < 4; ++frame) menu.device.Tick(1.0 / 60.0);
  };
  // Starts at 2 because designs 0 and 1 are free and open no offer.
  for (int index = kCheapEntry; index < static_cast<int>(Store(menu).strikers.size()); ++index) {
    SCOPED_TRACE("design " + std::to_string(index));
    const engine::ClickPoint click = engine::ClickTarget(*menu.Object(store_paths::RowPath(index, "Button")));
    ASSERT_TRUE(click) << click.refusal;
    // The click target and the pointer events count y from opposite edges, so it is flipped: on a
    // screen 800 high, 300 becomes 500. The point is worked out once, before the first tap, and
    // used for both.
    const glm::vec2 at{click.x, static_cast<float>(menu.device.screen().height) - click.y};
    press(at);
    press(at);
    EXPECT_TRUE(menu.Shown(store_paths::kBuyPanel)) << "the second tap closed the offer";
    EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 50000);
    EXPECT_EQ(profile::GetInt(menu.prefs(), profile::GEMS), 100);
    // Closes the offer so that the next design starts from the bare list; otherwise its first tap
    // would meet an open dialog.
    menu.Tap(store_paths::kBuyCancel);
    ASSERT_FALSE(menu.Shown(store_paths::kBuyPanel));
  }
  // One check covers all the designs tried, since a purchase of any of them would have stored the
  // list.
  EXPECT_FALSE(menu.prefs().HasKey("strikers"));
}

TEST(StoreEquipping, AnOwnedDesignIsEquippedFreeAndTheOneInUseDoesNothing) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  profile::SetString(menu.prefs(), profile::STRIKERS, "0:1:5");
  menu.LoadMenu();
  OpenStore(menu);
  menu.Sounds();

  menu.Tap(store_paths::RowPath(5, "Button"));
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::STRIKER), 5);
  // No equipped index was stored, so 0 was in use until now; it turns to owned as 5 takes the
  // frame.
  EXPECT_EQ(AllShown(menu), "UUBBBIBBBB");
  EXPECT_FALSE(menu.Shown(store_paths::kBuyPanel));
  EXPECT_EQ(menu.Sounds(), Calls{"click"});
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 5000);
  EXPECT_EQ(profile::GetString(menu.prefs(), profile::STRIKERS), "0:1:5") << "the owned list is left alone";

  menu.Tap(store_paths::RowPath(5, "Button"));
  EXPECT_TRUE(menu.Sounds().empty()) << "the design in use plays no sound";
  EXPECT_EQ(AllShown(menu), "UUBBBIBBBB");
  // Neither tap was a purchase or an offer, so the log stays empty.
  EXPECT_TRUE(Events(menu).empty());

  // Reopened, the store shows what the keys say.
  menu.Tap(store_paths::kClose);
  OpenStore(menu);
  EXPECT_EQ(AllShown(menu), "UUBBBIBBBB");
}

TEST(StoreSounds, WithSoundOffTheStoreIsSilent) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  profile::SetInt(menu.prefs(), profile::AUDIO, 0);
  menu.LoadMenu();
  // Clears the record after loading, so everything checked at the end comes from the store, its
  // opening included.
  menu.Sounds();
  OpenStore(menu);
  menu.Tap(store_paths::RowPath(1, "Button"));
  menu.Tap(store_paths::RowPath(kCheapEntry, "Button"));
  menu.Tap(store_paths::kBuyConfirm);
  menu.Tap(store_paths::kClose);
  // Proves that the taps took effect; without it, silence could also mean that nothing was
  // pressed.
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::STRIKER), kCheapEntry);
  EXPECT_TRUE(menu.Sounds().empty());
}

// The cloud copy as the store reaches it through the device.
class RecordingCloud final : public core::ProfileCloud {
 public:
  // Holds a reference to the test's own list, which the test can read and clear while the device
  // owns this object.
  explicit RecordingCloud(Calls& calls) : calls_(calls) {}
  bool IsReady() const override { return ready; }
  void SetRecordNameAndAvatar(std::string_view, int32_t) override { calls_.push_back("name"); }
  // The text carries the balance passed in, so a comparison checks the amount and the place in the
  // order of calls at once.
  void SetRecordCoins(int32_t coins) override { calls_.push_back("coins " + std::to_string(coins)); }
  void SetRecordGems(int32_t gems) override { calls_.push_back("gems " + std::to_string(gems)); }
  void SetRecordPoints(int32_t) override { calls_.push_back("points"); }
  void Save(int32_t pointsDelta) override { calls_.push_back("save " + std::to_string(pointsDelta)); }
  // Public, so a test can turn the copy off halfway through.
  bool ready = true;

 private:
  Calls& calls_;
};

TEST(StoreCloud, APurchaseSetsTheRecordsBalanceThenSavesAndEquippingSaves) {
  MenuTestDevice menu;
  Calls calls;
  auto& cloud = menu.device.AddSubsystem(std::make_unique<RecordingCloud>(calls));
  ReturningPlayer(menu);
  profile::SetInt(menu.prefs(), profile::GEMS, 100);
  profile::SetInt(menu.prefs(), profile::COINS, 10000);
  menu.LoadMenu();
  OpenStore(menu);
  // Drops anything recorded while the menu loaded and the store opened.
  calls.clear();

  menu.Tap(store_paths::RowPath(kGemEntry, "Button"));
  menu.Tap(store_paths::kBuyConfirm);
  // 100 - 25 = 75. The balance is set before the save, and a purchase in gems leaves the record's
  // coins alone.
  EXPECT_EQ(calls, (Calls{"gems 75", "save -1"}));
  calls.clear();
  menu.Tap(store_paths::RowPath(kCheapEntry, "Button"));
  menu.Tap(store_paths::kBuyConfirm);
  EXPECT_EQ(calls, (Calls{"coins 8000", "save -1"}));
  calls.clear();
  menu.Tap(store_paths::RowPath(1, "Button"));
  // Equipping costs nothing, so no balance is set before the save.
  EXPECT_EQ(calls, Calls{"save -1"});

  // Not logged in, or the copy not downloaded: stored locally only.
  cloud.ready = false;
  calls.clear();
  menu.Tap(store_paths::RowPath(kCoinEntry, "Button"));
  menu.Tap(store_paths::kBuyConfirm);
  menu.Tap(store_paths::RowPath(0, "Button"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::STRIKER), 0);
  // The list began absent, so the free 0 and 1 come first, then 7, 2 and 4 as bought. The last one
  // is there although the cloud was not ready, and equipping 1 and 0 did not reorder it.
  EXPECT_EQ(profile::GetString(menu.prefs(), profile::STRIKERS), "0:1:7:2:4");
}

TEST(StoreOwnedList, ARewriteKeepsEachNumberOnceInOrderAndDropsWhatIsNoNumber) {
  struct Case {
    const char* stored;
    int32_t bought;
    const char* written;  // empty: nothing to store
  };
  // In "x:1::-3:01" the word, the empty part and the negative number are dropped and 01 repeats 1,
  // so buying 2 writes "1:2". A number past the catalogue, such as 42, is kept. When the design is
  // already listed the result is empty, even for "4:x:4", which has parts to drop.
  for (const Case& c :
       {Case{"0:1:1:4", 2, "0:1:4:2"}, Case{"", 3, "3"}, Case{"0:1", 4, "0:1:4"}, Case{"0:1:4", 4, ""},
        Case{"4:x:4", 4, ""}, Case{"x:1::-3:01", 2, "1:2"}, Case{"0:1:42", 5, "0:1:42:5"}}) {
    EXPECT_EQ(StoreManager::WithPurchase(c.stored, c.bought), c.written) << c.stored << " + " << c.bought;
  }
}

TEST(StoreManagerInstance, IsTheLiveStoreOfTheDevice) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  StoreManager* first = nullptr;
  menu.Run([&] { first = StoreManager::instance; });
  EXPECT_EQ(first, &Store(menu));
  menu.LoadMenu();
  StoreManager* second = nullptr;
  menu.Run([&] { second = StoreManager::instance; });
  EXPECT_EQ(second, &Store(menu));
  // After the second load the first pointer is only compared, never followed, as its store
  // belonged to the earlier menu.
  EXPECT_NE(first, second);

  // Clear erases the whole profile; no control of the menu offers it.
  menu.Run([&] { Store(menu).Clear(); });
  EXPECT_FALSE(menu.prefs().HasKey("name"));
}

}  // namespace
}  // namespace menu::testing
