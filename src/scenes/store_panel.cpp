#include "scenes/store_panel.h"

#include <cassert>
#include <utility>

#include "menu/button_tag.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/font_library.h"
#include "scenes/art/icon_art.h"
#include "scenes/art/store_art.h"
#include "scenes/art/striker_art.h"
#include "scenes/palette.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::TextAnchor;
using menu::StoreManager;
using BuyMode = StoreManager::StrikerBuyMode;

// What a control of the store calls: `action` on the store while it lives.
template <class F>
std::function<void()> On(StoreManager& store, F action) {
  // The manager is an object of its own outside the canvas, so a button may still be there when
  // the store is gone; Calls then does nothing.
  return UiBuilder::Calls(store, std::move(action));
}

// The grid of entries: two columns, as many rows as the designs need.
constexpr int kColumns = 2;
constexpr glm::vec2 kCell{322, 190};
constexpr float kGap = 14;
constexpr glm::vec2 kButton{168, 76};
constexpr float kStoreCardHeight = 1240;
constexpr float kGridTop = 214;  // below the store card's top
// The buy offer's buttons stand 40 above its card's bottom and are 104 tall; centred, they fill the
// middle of the gap below the entries' third line of price buttons (the price buttons stand 20 above
// their cell's bottom and are kButton.y tall).
constexpr float kBuyCardHeight = 656;
constexpr float kPriceBottom(int line) {
  return kStoreCardHeight / 2 - kGridTop - static_cast<float>(line) * (kCell.y + kGap) - kCell.y + 20;
}
static_assert(kPriceBottom(3) + kButton.y < -kBuyCardHeight / 2 + 40, "BUY and CANCEL clear the fourth line");
static_assert(kPriceBottom(2) > -kBuyCardHeight / 2 + 40 + 104, "BUY and CANCEL clear the third line");

// The key alone selects the cached picture, so each pair of word and colour needs its own key. The
// face is drawn at twice the button's size, 336 by 152 pixels. An empty word needs no fonts, and
// the drawing then gets a null library.
engine::Sprite Face(UiBuilder& b, std::string_view key, std::string_view word, art::Color base) {
  return b.Picture(key, [word = std::string(word), base] {
    auto fonts = word.empty() ? nullptr : art::FontLibrary::Create();
    return art::StoreButtonFace(fonts.get(), word, base, static_cast<int>(kButton.x) * 2,
                                static_cast<int>(kButton.y) * 2);
  });
}

engine::Sprite Gem(UiBuilder& b, int size = 96) {
  return b.Picture("gem." + std::to_string(size), [size] { return art::GemIcon(size); });
}

void BuildBalances(UiBuilder& b, GameObject& card, StoreManager& store) {
  GameObject& balances = UiBuilder::BelowTop(b.Node("Balances", card), 0, 124, {600, 70});
  struct Pill {
    const char* name;
    engine::Sprite icon;
    // Points at the store's own field, so the loop below fills coinsText and gemText directly.
    engine::Ref<engine::Text>* label;
    float x;
  };
  // Pills 270 wide centred at -150 and 150 leave 30 units between them, from -15 to 15.
  const Pill pills[] = {{"Coins", b.Coin(), &store.coinsText, -150}, {"Gems", Gem(b), &store.gemText, 150}};
  for (const Pill& pill : pills) {
    GameObject& object = UiBuilder::Centre(b.Node(pill.name, balances), {pill.x, 0}, {270, 66});
    b.AddImage(object, b.Field(palette::kWell, palette::kGoldRim)).raycastTarget = false;
    GameObject& icon = b.Node("Icon", object);
    // Centred 10 units inside the left edge, the 70 wide icon hangs 25 units out of the pill and
    // ends at 45, short of the amount's start at 56.
    b.Rect(icon).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {10, 0}, {70, 70});
    b.AddImage(icon, pill.icon).raycastTarget = false;
    GameObject& amount = b.Node("Amount", object);
    b.Rect(amount).Stretch(56, 0, 22, 0);
    *pill.label =
        b.Label(amount, "0", {.size = 34, .color = palette::kGold, .anchor = TextAnchor::kMiddleRight});
  }
}

// The index ties the entry together: it picks the place, the design, the object's name and the
// striker that a tap passes on. The catalogue is not read here, so entries sold for gems also
// start with the buy face, an empty price and the coin.
void BuildEntry(UiBuilder& b, GameObject& grid, StoreManager& store, int index) {
  const int column = index % kColumns;
  const int line = index / kColumns;
  const float x = (static_cast<float>(column) - 0.5f * static_cast<float>(kColumns - 1)) * (kCell.x + kGap);
  GameObject& row = UiBuilder::BelowTop(b.Node("Striker " + std::to_string(index), grid), x,
                                        static_cast<float>(line) * (kCell.y + kGap), kCell);
  // The children's order is the store's row layout: well, selector, design, name, button.
  b.AddImage(UiBuilder::Full(b.Node("Well", row)), b.Field(palette::kRow, palette::kRowRim)).raycastTarget =
      false;
  GameObject& selector = UiBuilder::Full(b.Node("Selector", row));
  b.AddImage(selector, b.Picture("store.selector", [] {
     return art::StoreSelector(static_cast<int>(kCell.x), static_cast<int>(kCell.y));
   })).raycastTarget = false;
  selector.SetActive(false);
  GameObject& design = b.Node("Design", row);
  b.Rect(design).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {80, 0}, {132, 132});
  engine::Image& picture = b.AddImage(design, b.Picture("store.design." + std::to_string(index),
                                                        [index] { return art::StrikerDesign(index, 176); }));
  picture.raycastTarget = false;
  picture.preserveAspect = true;
  GameObject& name = b.Node("Name", row);
  // Name and button have the same width and the same 14 unit margin on the right, so their edges
  // line up.
  b.Rect(name).Set({1, 1}, {1, 1}, {1, 1}, {-14, -16}, {kButton.x, 60});
  b.Label(name, std::string(art::StrikerDesignName(index)),
          {.size = 26, .color = palette::kBody, .shrinkTo = 22})
      .lineSpacing = 0.95f;

  GameObject& button = b.Node("Button", row);
  b.Rect(button).Set({1, 0}, {1, 0}, {1, 0}, {-14, 20}, kButton);
  b.AddImage(button, store.buySprite);
  auto& control = button.AddComponent<engine::Button>();
  control.onClick.AddListener(On(store, [index](StoreManager& s) { s.BoughtStriker(index); }));
  button.AddComponent<menu::ButtonTag>().index = index;
  GameObject& price = b.Node("Price", button);
  b.Rect(price).Stretch(56, 0, 6, kButton.y * 0.08f);
  b.Label(price, "", {.size = 28, .anchor = TextAnchor::kMiddleCenter, .shrinkTo = 20});
  GameObject& currency = b.Node("Currency", button);
  b.Rect(currency).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {34, 3}, {48, 48});
  b.AddImage(currency, store.buyCoin).raycastTarget = false;
}

void BuildDialogs(UiBuilder& b, GameObject& root, StoreManager& store) {
  {
    UiBuilder::Dialog d = b.MakeDialog(root, std::string("Store Not Enough Panel"), {600, 520});
    b.Ribbon(d.card, std::string(StoreManager::NOT_ENOUGH_COINS), palette::kRed);
    store.buyTitle = d.card.transform().Find("Header/Title")->gameObject().GetComponent<engine::Text>();
    // The alert serves coins and gems alike, so it shows the shop rather than either currency.
    b.Decoration(d.card, "Icon", b.Glyph(art::MenuGlyph::kShop), {0, 80}, {120, 120});
    store.coinsMessage = b.Body(d.card, "Message", "You need more coins", 290, 80, 34);
    b.DialogButton(d.card, "OK", "OK", palette::kGreen, 0, 260,
                   On(store, [](StoreManager& s) { s.CloseBuyCoins(); }));
    store.noCoinsPanel = d.panel;
  }
  {
    // The offer opens under the finger that tapped a price, so its buttons must lie clear of every
    // price: a card of this height puts them in the gap between the third and the fourth line of
    // entries, where a quick second tap on any price meets only the shade.
    UiBuilder::Dialog d = b.MakeDialog(root, std::string("Store Buy Panel"), {600, kBuyCardHeight});
    b.Ribbon(d.card, "BUY STRIKER", palette::kGreen);
    store.buyMessage = b.Body(d.card, "Message", "Buy this striker?", 190, 220, 34);
    b.DialogButton(d.card, "Cancel", "CANCEL", palette::kSlate, -135, 240,
                   On(store, [](StoreManager& s) { s.CanceBuyStriker(); }));
    b.DialogButton(d.card, "Buy", "BUY", palette::kGreen, 135, 240,
                   On(store, [](StoreManager& s) { s.BuyStriker(); }));
    store.buyConfirmDialog = d.panel;
  }
}

}  // namespace

// RowPath(3, "Button/Price") gives "Menu/Store Panel/Card/Strikers/Striker 3/Button/Price". The
// index is not checked against the catalogue.
std::string store_panel::RowPath(int index, std::string_view part) {
  std::string path = std::string(kStrikers) + "/Striker " + std::to_string(index);
  if (!part.empty()) path += "/" + std::string(part);
  return path;
}

std::vector<StoreManager::Striker> StoreCatalogue() {
  struct Price {
    int32_t amount;
    BuyMode mode;
  };
  // Designs 0 and 1 are owned from the start; the rest rise in price, the last three for gems.
  constexpr Price kPrices[] = {
      {0, BuyMode::COIN},    {0, BuyMode::COIN},    {2000, BuyMode::COIN},  {3500, BuyMode::COIN},
      {5000, BuyMode::COIN}, {8000, BuyMode::COIN}, {12000, BuyMode::COIN}, {25, BuyMode::GEM},
      {40, BuyMode::GEM},    {60, BuyMode::GEM},
  };
  static_assert(std::size(kPrices) == 10);
  // An entry's position in the table is its design index, and BuildEntry draws a design for each
  // one, so the table and the designs must grow together.
  assert(static_cast<int>(std::size(kPrices)) == art::StrikerDesignCount());
  std::vector<StoreManager::Striker> catalogue;
  for (const Price& price : kPrices) {
    StoreManager::Striker entry;
    entry.price = price.amount;
    entry.buyMode = price.mode;
    catalogue.push_back(entry);
  }
  return catalogue;
}

void BuildStorePanel(UiBuilder& b, GameObject& root, menu::MenuManager& menu) {
  engine::Device& device = b.device();
  auto& store = device.CreateGameObject(std::string(store_panel::kManager)).AddComponent<StoreManager>();
  store.strikers = StoreCatalogue();
  store.anim = menu.anim;
  store.buySprite = Face(b, "store.face.buy", "", palette::kGreen);
  store.useSprite = Face(b, "store.face.use", "USE", palette::kBlue);
  store.inUseSprite = Face(b, "store.face.in-use", "IN USE", palette::kSlate);
  store.buyCoin = b.Coin();
  store.buyGem = Gem(b);

  UiBuilder::Dialog d = b.MakeDialog(root, "Store Panel", {700, kStoreCardHeight});
  b.Ribbon(d.card, "STRIKER STORE", palette::kPurple);
  b.CloseButton(d.card, On(store, [](StoreManager& s) { s.CloseStore(); }));
  BuildBalances(b, d.card, store);
  const int count = static_cast<int>(store.strikers.size());
  const int lines = (count + kColumns - 1) / kColumns;
  GameObject& grid = UiBuilder::BelowTop(
      b.Node("Strikers", d.card), 0, kGridTop,
      {kColumns * kCell.x + (kColumns - 1) * kGap, static_cast<float>(lines) * (kCell.y + kGap) - kGap});
  for (int index = 0; index < count; ++index) BuildEntry(b, grid, store, index);
  store.parentPanel = grid;
  store.storePanel = d.panel;
  menu.storePanel = d.panel;

  BuildDialogs(b, root, store);
}

}  // namespace scenes
