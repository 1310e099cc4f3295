#pragma once
// The striker store of the menu: the catalogue of striker designs with their prices, each entry's state
// (for sale, owned, in use), the buy-and-confirm dialogue for coins and gems, the debit, and the owned
// list and equipped index in the profile ("strikers", "striker"), which the match and carrom scenes read.
//
// The scene data sets the catalogue (price and currency per entry, ordered by striker index, the order
// of every striker picture list of the game), the rows under `parentPanel` and the references below; a
// reference left empty makes the steps that use it do nothing. Each row is laid out as
//
//   row: 0 well, 1 selector frame, 2 design, 3 name, 4 button carrying a ButtonTag
//   button: 0 price label, 1 currency icon
//
// and its ButtonTag names the catalogue entry, so rows may come in any order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_neighbours.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace menu {

class StoreManager : public engine::Component, public StrikerStoreScreen {
 public:
  enum class StrikerState : int32_t { BUY = 0, EQIP = 1, EQIPPED = 2 };
  enum class StrikerBuyMode : int32_t { COIN = 0, GEM = 1 };

  // One catalogue entry. `price` and `buyMode` are scene data; the views and `tagIndex` are bound from
  // the rows when the store starts.
  struct Striker {
    engine::Ref<engine::Text> text;          // the price label on the button
    engine::Ref<engine::Image> selector;     // the frame shown round the entry in use
    engine::Ref<engine::Image> buttonImage;  // the button's face
    engine::Ref<engine::Image> coinImage;    // the currency icon on the button
    StrikerState state = StrikerState::BUY;
    int32_t price = 0;
    StrikerBuyMode buyMode = StrikerBuyMode::COIN;
    int32_t tagIndex = -1;  // -1 until a row is bound to the entry
  };

  static constexpr std::string_view NOT_ENOUGH_COINS = "NOT ENOUGH COINS";
  static constexpr std::string_view NOT_ENOUGH_GEMS = "NOT ENOUGH GEMS";
  // Analytics events and their values.
  static constexpr std::string_view BUY_STRIKER_CLICK_EVENT = "BuyStrikerClick";
  static constexpr std::string_view PURCHASED_STRIKER_EVENT = "PurchasedStriker";
  static constexpr std::string_view PRICE_VALUE = "striker_price";
  static constexpr std::string_view INDEX_VALUE = "striker_index";
  static constexpr std::string_view BUY_MODE_VALUE = "striker_buy_mode";
  // The positions of a row's parts (see the layout above).
  static constexpr int ROW_SELECTOR = 1;
  static constexpr int ROW_BUTTON = 4;
  static constexpr int BUTTON_PRICE = 0;
  static constexpr int BUTTON_CURRENCY = 1;

  // The live store of the running device: the one created last.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<StoreManager*> instance;

  // Scene data.
  std::vector<Striker> strikers;
  engine::Ref<engine::GameObject> parentPanel, storePanel, noCoinsPanel, buyConfirmDialog;
  engine::Ref<engine::Text> buyTitle, coinsMessage, buyMessage, coinsText, gemText;
  engine::Sprite buySprite, useSprite, inUseSprite, buyCoin, buyGem;
  engine::Ref<engine::Animator> anim;

  // The entry last tapped, and the one being bought; -1 for none.
  int32_t clickedStriker = -1;
  int32_t strikerIndex = -1;

  // Which catalogue entries an owned list names, for a catalogue of `count` entries: pieces that are not
  // decimal numbers of an entry are ignored, and entry 0 is always owned. The empty list owns nothing.
  static std::vector<bool> OwnedEntries(std::string_view ownedList, std::size_t count);
  // The owned list rewritten with `index` appended: each number once, in order of first appearance,
  // pieces that are not numbers dropped. Empty when `index` is already in the list (nothing to store).
  static std::string WithPurchase(std::string_view ownedList, int32_t index);

  // Button handlers.
  void ShowStrore() override;  // (sic)
  void CloseStore();
  void BoughtStriker(int32_t index);
  void BuyStriker();
  void CanceBuyStriker();  // (sic)
  void EquipStriker(int32_t index);
  void CloseBuyCoins();
  // Erases the whole profile. No control of the menu offers it.
  void Clear();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BindRows();
  void ComputeStates();
  void ShowFace(Striker& entry) const;
  void ShowBalances() const;
  void OnStrikerPurchased(int32_t index);
  void LogStrikerEvent(std::string_view event, const Striker& entry, int32_t index) const;
  void SaveStrikerToCloud() const;
  bool IsEntry(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < strikers.size();
  }

  bool bound_ = false;
  // Set while the confirm dialog offers a purchase, so a purchase is debited once whatever is tapped.
  bool purchasePending_ = false;
};

}  // namespace menu
