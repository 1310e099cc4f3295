/*
 * Runs the striker store on top of the profile kept in preferences: the owned list, the equipped
 * index and the two balances. Opening the store binds the scene's rows to catalogue entries once,
 * derives each entry's state from the profile and draws it. A tap on an entry equips it, reports a
 * shortage or opens a confirmation; confirming charges the balance, adds the entry to the owned
 * list and equips it. The states live in the entries between these steps, so they must be computed
 * before a tap is handled.
 */
#include "menu/store_manager.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "core/audio_manager.h"
#include "core/balance.h"
#include "core/leader_board_manager.h"
#include "core/profile_cloud.h"
#include "core/profile_keys.h"
#include "core/scene_views.h"
#include "menu/button_tag.h"
#include "menu/menu_manager.h"
#include "platform/analytics.h"

namespace menu {

using core::Show;
namespace {

namespace profile = core::profile;
using State = StoreManager::StrikerState;
using BuyMode = StoreManager::StrikerBuyMode;

// A piece of the owned list as a number: ASCII digits only (no sign, no spaces) within 32 bits. The list
// is outside input (an edited profile, a cloud copy), so anything else is no number rather than an error.
std::optional<int32_t> ParsePiece(std::string_view piece) {
  // The empty test is needed because all_of accepts an empty range. The digit test also turns away
  // "-3", which from_chars would read as a number.
  if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Digits alone can still be too large: "2147483648" passes the test above and fails here with a
  // range error.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

std::vector<int32_t> Numbers(std::string_view list) {
  std::vector<int32_t> numbers;
  std::size_t start = 0;
  // The bound includes list.size() so that a last piece is still read. Without a further colon,
  // find returns npos, min cuts it to the size, and start then steps past the end and stops the
  // loop. "0:3:" gives the pieces "0", "3" and "", of which the empty one is dropped.
  while (start <= list.size()) {
    const std::size_t colon = std::min(list.find(':', start), list.size());
    if (auto value = ParsePiece(list.substr(start, colon - start))) numbers.push_back(*value);
    start = colon + 1;
  }
  return numbers;
}

const profile::IntKey& BalanceKey(BuyMode mode) {
  return mode == BuyMode::GEM ? profile::GEMS : profile::COINS;
}

// Gives null when the child or its component is absent, so a row lacking one part can still be
// bound with the rest.
template <class T>
T* ChildComponent(engine::Transform& parent, int child) {
  engine::Transform* t = parent.GetChild(child);
  return t ? t->gameObject().GetComponent<T>() : nullptr;
}

}  // namespace

// An empty list owns nothing, not even entry 0, while any non-empty list also implies entry 0.
// With five entries, "2:7" marks 0 and 2, and 7 is ignored as outside the catalogue.
std::vector<bool> StoreManager::OwnedEntries(std::string_view ownedList, std::size_t count) {
  std::vector<bool> owned(count, false);
  if (ownedList.empty()) return owned;
  if (count > 0) owned[0] = true;
  for (int32_t number : Numbers(ownedList)) {
    if (static_cast<std::size_t>(number) < count) owned[static_cast<std::size_t>(number)] = true;
  }
  return owned;
}

// Returns the whole new list, or an empty string when the index is already in it, which the caller
// takes as nothing to write. Unreadable pieces and repeats are dropped on the way: "3:x:3:1" with
// 4 added becomes "3:1:4". Numbers beyond the catalogue are kept.
std::string StoreManager::WithPurchase(std::string_view ownedList, int32_t index) {
  assert(index >= 0);
  if (ownedList.empty()) return std::to_string(index);
  std::vector<int32_t> kept;
  for (int32_t number : Numbers(ownedList)) {
    if (std::find(kept.begin(), kept.end(), number) == kept.end()) kept.push_back(number);
  }
  if (std::find(kept.begin(), kept.end(), index) != kept.end()) return {};
  kept.push_back(index);
  std::string list;
  for (int32_t number : kept) {
    if (!list.empty()) list += ':';
    list += std::to_string(number);
  }
  return list;
}

void StoreManager::Awake() {
  instance = this;
}

void StoreManager::OnDestroy() {
  // The slot is cleared only while it still points here, so destroying an older store does not
  // unregister a newer one.
  StoreManager*& slot = instance.GetFor(device());
  if (slot == this) slot = nullptr;
}

void StoreManager::Start() {
  BindRows();
}

void StoreManager::BindRows() {
  // Both Start and the first opening come through here. The flag is set before the panel is
  // checked, so the binding is tried once even when no panel is set.
  if (bound_) return;
  bound_ = true;
  engine::GameObject* panel = parentPanel.get();
  if (!panel) return;
  std::vector<bool> seen(strikers.size(), false);
  for (std::size_t p = 0; p < strikers.size(); ++p) {
    // Rows are walked by position, but the button's tag decides which entry a row serves, so the
    // rows may stand in another order than the catalogue.
    engine::Transform* row = panel->transform().GetChild(static_cast<int>(p));
    engine::Transform* button = row ? row->GetChild(ROW_BUTTON) : nullptr;
    const ButtonTag* tag = button ? button->gameObject().GetComponent<ButtonTag>() : nullptr;
    if (!tag) {
      device().log().warn("store: row {} has no tagged button; its entry stays unbound", p);
      continue;
    }
    // IsEntry has to come first, since it guards the index into seen. When two rows name the same
    // entry, the first keeps it.
    if (!IsEntry(tag->index) || seen[static_cast<std::size_t>(tag->index)]) {
      device().log().warn("store: row {} names entry {}, which is not a free catalogue entry", p, tag->index);
      continue;
    }
    seen[static_cast<std::size_t>(tag->index)] = true;
    Striker& entry = strikers[static_cast<std::size_t>(tag->index)];
    entry.tagIndex = tag->index;
    entry.text = ChildComponent<engine::Text>(*button, BUTTON_PRICE);
    entry.selector = ChildComponent<engine::Image>(*row, ROW_SELECTOR);
    entry.buttonImage = button->gameObject().GetComponent<engine::Image>();
    entry.coinImage = ChildComponent<engine::Image>(*button, BUTTON_CURRENCY);
  }
}

void StoreManager::ComputeStates() {
  const engine::Prefs& prefs = device().prefs();
  int32_t equipped = profile::GetInt(prefs, profile::STRIKER);
  // The modes show design 0 for an index outside the catalogue (an edited profile, a cloud copy from a
  // build with more designs); the store says the same, so exactly one entry is in use.
  if (!IsEntry(equipped)) equipped = 0;
  const std::string list = profile::GetString(prefs, profile::STRIKERS);
  const std::vector<bool> owned = OwnedEntries(list, strikers.size());
  for (std::size_t i = 0; i < strikers.size(); ++i) {
    const bool inUse = static_cast<int32_t>(i) == equipped;
    // With no list, the equipped index alone decides and the other entries are for sale. With
    // "0:2" and 2 equipped, entry 0 becomes EQIP, entry 2 EQIPPED and the rest BUY.
    if (list.empty()) {
      strikers[i].state = inUse ? State::EQIPPED : State::BUY;
    } else {
      strikers[i].state = !owned[i] ? State::BUY : inUse ? State::EQIPPED : State::EQIP;
    }
  }
}

void StoreManager::ShowFace(Striker& entry) const {
  const bool forSale = entry.state == State::BUY;
  if (engine::Text* label = entry.text.get()) label->text = forSale ? std::to_string(entry.price) : "";
  if (engine::Image* icon = entry.coinImage.get()) {
    // The currency icon is hidden for an owned entry, so its sprite is chosen only when there is a
    // price to show.
    if (forSale) icon->sprite = entry.buyMode == BuyMode::GEM ? buyGem : buyCoin;
    icon->gameObject().SetActive(forSale);
  }
  if (engine::Image* face = entry.buttonImage.get()) {
    face->sprite = forSale ? buySprite : entry.state == State::EQIP ? useSprite : inUseSprite;
  }
  // Hidden for every entry not in use: an entry that was in use before the keys changed must not keep
  // its frame, or two entries would look selected.
  if (engine::Image* frame = entry.selector.get())
    frame->gameObject().SetActive(entry.state == State::EQIPPED);
}

void StoreManager::ShowBalances() const {
  const engine::Prefs& prefs = device().prefs();
  if (engine::Text* label = coinsText.get())
    label->text = MenuManager::getRepresentationcoins(profile::GetInt(prefs, profile::COINS));
  if (engine::Text* label = gemText.get())
    label->text = MenuManager::getRepresentationcoins(profile::GetInt(prefs, profile::GEMS));
}

// States are derived from the profile again on each opening, so changes made while the store was
// closed appear. The panel is shown last, once its contents are drawn.
void StoreManager::ShowStrore() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  BindRows();
  ComputeStates();
  for (Striker& entry : strikers) ShowFace(entry);
  ShowBalances();
  Show(storePanel, true);
}

void StoreManager::CloseStore() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (anim) anim->SetTrigger(MenuManager::FADE_TRIGGER);
  Show(storePanel, false);
}

// Acts on the state left by the last drawing: an entry in use ignores the tap, an owned one is
// equipped at once, and one for sale goes on to the balance check.
void StoreManager::BoughtStriker(int32_t index) {
  if (!IsEntry(index)) {
    device().log().warn("store: no catalogue entry {}", index);
    return;
  }
  clickedStriker = index;
  const Striker& entry = strikers[static_cast<std::size_t>(index)];
  switch (entry.state) {
    case State::EQIPPED:
      return;
    case State::EQIP:
      core::PlaySound(core::AudioManager::PLAY_CLICK);
      EquipStriker(index);
      return;
    case State::BUY:
      break;
  }
  // Remembered for BuyStriker, which takes no argument and runs only when the dialog is confirmed.
  strikerIndex = index;
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // A stored balance below zero counts as none, as it does for every change of a balance.
  const int64_t have = std::max<int32_t>(0, profile::GetInt(device().prefs(), BalanceKey(entry.buyMode)));
  const bool gems = entry.buyMode == BuyMode::GEM;
  // A balance equal to the price is enough. With 350 coins and a price of 500, the message asks
  // for 150 more coins.
  if (have < entry.price) {
    if (engine::Text* title = buyTitle.get()) title->text = gems ? NOT_ENOUGH_GEMS : NOT_ENOUGH_COINS;
    if (engine::Text* message = coinsMessage.get()) {
      message->text =
          "You need " + std::to_string(entry.price - have) + (gems ? " more gems" : " more coins");
    }
    Show(noCoinsPanel, true);
    return;
  }
  if (engine::Text* message = buyMessage.get()) {
    message->text = "Buy this striker for " + std::to_string(entry.price) + (gems ? " gems?" : " coins?");
  }
  purchasePending_ = true;
  Show(buyConfirmDialog, true);
  LogStrikerEvent(BUY_STRIKER_CLICK_EVENT, entry, index);
}

void StoreManager::BuyStriker() {
  Show(buyConfirmDialog, false);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // The pending flag is used up by one confirmation, so a second tap on the button closes the
  // dialog but charges nothing.
  if (!purchasePending_ || !IsEntry(strikerIndex)) return;
  purchasePending_ = false;
  const Striker& entry = strikers[static_cast<std::size_t>(strikerIndex)];
  LogStrikerEvent(PURCHASED_STRIKER_EVENT, entry, entry.tagIndex >= 0 ? entry.tagIndex : strikerIndex);

  const bool gems = entry.buyMode == BuyMode::GEM;
  // The returned balance is the one sent to the cloud record and written to the labels, so they
  // agree with each other.
  const int32_t balance =
      core::ChangeBalance(device().prefs(), BalanceKey(entry.buyMode), -int64_t{entry.price});
  if (auto* cloud = device().GetSubsystem<core::ProfileCloud>(); cloud && cloud->IsReady()) {
    if (gems) {
      cloud->SetRecordGems(balance);
    } else {
      cloud->SetRecordCoins(balance);
    }
  }
  if (engine::Text* label = (gems ? gemText : coinsText).get())
    label->text = MenuManager::getRepresentationcoins(balance);
  // The menu's own balance sits under the store; it must not show the old amount once the store closes.
  if (!gems) {
    if (auto* menu = device().FindObjectOfType<MenuManager>(true); menu && menu->coinsText)
      menu->coinsText->text = MenuManager::getRepresentationcoins(balance);
  }
  core::PlaySound(core::AudioManager::PLAY_COIN_COLLECT);
  // Ownership is recorded after the charge, and this call also equips the new entry.
  OnStrikerPurchased(strikerIndex);
}

void StoreManager::OnStrikerPurchased(int32_t index) {
  engine::Prefs& prefs = device().prefs();
  const std::string rewritten = WithPurchase(profile::GetString(prefs, profile::STRIKERS), index);
  // An empty result means the index was already listed, so the stored list stays as it is instead
  // of being erased.
  if (!rewritten.empty()) profile::SetString(prefs, profile::STRIKERS, rewritten);
  // Equipping stores the index and asks for the cloud save, which then carries the new list as well.
  EquipStriker(index);
}

void StoreManager::CanceBuyStriker() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // Without this, a later call to BuyStriker would still carry out the cancelled purchase.
  purchasePending_ = false;
  Show(buyConfirmDialog, false);
}

// Moves the in-use mark to one entry and redraws only the entries that take part. The former one
// falls back to EQIP, not BUY: after a first purchase of 3 the list is "3", and entry 0 still
// counts as owned by the rule in OwnedEntries.
void StoreManager::EquipStriker(int32_t index) {
  if (!IsEntry(index)) return;
  for (std::size_t i = 0; i < strikers.size(); ++i) {
    Striker& entry = strikers[i];
    if (static_cast<int32_t>(i) == index) {
      entry.state = State::EQIPPED;
    } else if (entry.state == State::EQIPPED) {
      entry.state = State::EQIP;
    } else {
      continue;
    }
    ShowFace(entry);
  }
  // The index is stored before the cloud save is requested.
  profile::SetInt(device().prefs(), profile::STRIKER, index);
  SaveStrikerToCloud();
}

void StoreManager::CloseBuyCoins() {
  Show(noCoinsPanel, false);
}

void StoreManager::Clear() {
  device().prefs().DeleteAll();
}

// The buy mode is logged as the enum's number, so reordering its values would change the meaning
// of logged events.
void StoreManager::LogStrikerEvent(std::string_view event, const Striker& entry, int32_t index) const {
  engine::Analytics::Ensure(device()).LogEvent(
      event, {{std::string(PRICE_VALUE), int64_t{entry.price}},
              {std::string(INDEX_VALUE), int64_t{index}},
              {std::string(BUY_MODE_VALUE), int64_t{static_cast<int32_t>(entry.buyMode)}}});
}

// Without a progression manager the choice stays in the local preferences only.
void StoreManager::SaveStrikerToCloud() const {
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::getInstance())
    progression->UpdatePlayerStriker();
}

}  // namespace menu
