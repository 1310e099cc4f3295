/*
 * Builds one screen as a tree of objects under a single canvas, leaving the running of the round
 * to the controller. BuildMasterStrikeScreen creates the root and passes it, with one shared
 * UiBuilder, to a function for each region. Each function lays out its nodes, stores the texts,
 * images or panels that change later in the controller's fields, and binds buttons to the
 * controller's methods. Texts whose content varies start empty. Node names make up the paths in
 * the header, so a name changed here has to change there too.
 */
#include "scenes/master_strike_screen.h"

#include <string>

#include "carrom/master_strike_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/icon_art.h"
#include "scenes/art/menu_art.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using carrom::MasterStrikeManager;
using engine::GameObject;
using engine::Sprite;
using engine::TextAnchor;
using B = UiBuilder;

// The band above the board is about 285 of the canvas's 1280 units on a 9:16 screen, the band below the
// slider about 190.
constexpr float kBarHeight = 280;
constexpr float kIconSize = 72;

// Keeps the picture's key and its drawing in one place, as both the reward table and the help
// panel ask for it.
Sprite Gem(B& b) {
  return b.Picture("icon.gem", [] { return art::GemIcon(96); });
}

// One line of the reward table: what is pocketed on the left, the amount and its currency on the right.
engine::Text& RewardRow(B& b, GameObject& parent, const char* name, const char* what, float y,
                        const Sprite& currency, float width) {
  GameObject& row = B::Centre(b.Node(name, parent), {0, y}, {width, 72});
  b.AddImage(row, b.Field(palette::kRow, palette::kRowRim)).raycastTarget = false;
  // Offsets are from the row's centre. At a width of 520 this text spans -240 to 0, the amount -35
  // to 165 and the currency icon 184 to 236. The two text boxes overlap slightly, but their
  // opposite alignments keep short texts apart.
  b.TextAt(row, "What", what, {-width / 4 + 10, 0}, {width / 2 - 20, 60},
           {.size = 30, .color = palette::kBody, .anchor = TextAnchor::kMiddleLeft});
  b.Decoration(row, "Currency", currency, {width / 2 - 50, 0}, {52, 52});
  // Returned empty so that the caller can store it in the controller, which supplies the amount.
  return b.TextAt(row, "Amount", "", {width / 8, 0}, {width / 2 - 60, 60},
                  {.size = 34, .color = palette::kGold, .anchor = TextAnchor::kMiddleRight});
}

void BuildTopBar(B& b, GameObject& root, MasterStrikeManager& c) {
  GameObject& bar = b.Node("Top Bar", root);
  // Anchored to both top corners, so the width of 0 adds nothing to the stretched width: the bar
  // spans the canvas however wide it is, and only its height is fixed.
  B::Rect(bar).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kBarHeight});
  GameObject& strip = b.Node("Strip", bar);
  B::Full(strip);
  b.AddImage(strip, Sprite(), palette::kTopBar).raycastTarget = false;

  GameObject& home = B::FromTop(b.Node("Home", bar), {-290, -70}, {100, 100});
  b.RoundButton(home, b.RoundFace(art::MenuGlyph::kBack, palette::kSlate), "", 0,
                B::Calls(c, [](MasterStrikeManager& m) { m.GoToHome(); }));
  GameObject& replay = B::FromTop(b.Node("Replay", bar), {290, -70}, {100, 100});
  b.RoundButton(replay, b.RoundFace(art::MenuGlyph::kPlay, palette::kGreen), "", 0,
                B::Calls(c, [](MasterStrikeManager& m) { m.PlayAgain(); }));
  // Spans -220 to 220, which leaves 20 units to the buttons on either side, whose inner edges are
  // at -240 and 240.
  GameObject& title = B::FromTop(b.Node("Title", bar), {0, -70}, {440, 80});
  b.Label(title, "VEZODI ZEREVE", {.size = 46, .color = palette::kGold, .shrinkTo = 30});

  GameObject& strikes = B::FromTop(b.Node("Strikes", bar), {0, -200}, {600, 90});
  b.TextAt(strikes, "Label", "STRIKES", {-170, 0}, {200, 60},
           {.size = 30, .color = palette::kBody, .anchor = TextAnchor::kMiddleRight});
  // Centres fall at 20, 115 and 210; with icons 72 wide, a step of 95 leaves gaps of 23. The names
  // end in 0, 1 and 2, as kStrikeIcon expects.
  for (int k = 0; k < 3; ++k) {
    GameObject& icon = B::Centre(b.Node("Strike " + std::to_string(k), strikes),
                                 {20 + static_cast<float>(k) * 95, 0}, {kIconSize, kIconSize});
    engine::Image& image = b.AddImage(icon, b.Coin());  // the striker design replaces it at start
    image.raycastTarget = false;
    // Matters for the sprite set later: a design that is not square keeps its proportions inside
    // the square icon.
    image.preserveAspect = true;
    // Appended in the order of k, left to right, so an entry's position matches its icon's number.
    c.chanceSprites.emplace_back(&image);
  }
}

void BuildRewardTable(B& b, GameObject& root, MasterStrikeManager& c) {
  GameObject& table = B::FromBottom(b.Node("Reward Table", root), 0, 92, {700, 168});
  b.AddImage(table, b.Panel()).raycastTarget = false;
  // Each row carries the address of the controller field that receives its amount text, so one
  // loop can fill three different fields. Only the middle cell pays in gems.
  const struct {
    const char* name;
    const char* what;
    float x;
    bool gems;
    engine::Ref<engine::Text>* view;
  } cells[] = {{"Three", "3 COINS", -225, false, &c.overFlowMaxCoinsText},
               {"Two", "2 COINS", 0, true, &c.overFlowMaxGemText},
               {"One", "1 COIN", 225, false, &c.overFlowMinCoinsText}};
  // Cells 215 wide at a spacing of 225 leave gaps of 10, and the outer edges at 332.5 stay inside
  // the table's half width of 350.
  for (const auto& cell : cells) {
    GameObject& object = B::Centre(b.Node(cell.name, table), {cell.x, 0}, {215, 140});
    b.TextAt(object, "What", cell.what, {0, 34}, {210, 44}, {.size = 26, .color = palette::kBody});
    b.Decoration(object, "Currency", cell.gems ? Gem(b) : b.Coin(), {-72, -24}, {44, 44});
    *cell.view = b.TextAt(object, "Amount", "", {30, -24}, {140, 50},
                          {.size = 32, .color = palette::kGold, .anchor = TextAnchor::kMiddleLeft});
  }
  // Starts hidden; the controller keeps the reference it needs to show the table.
  table.SetActive(false);
  c.overflowInfoPanel = table;
}

void BuildHelp(B& b, GameObject& root, MasterStrikeManager& c) {
  B::Dialog dialog = b.MakeDialog(root, "Help Panel", {640, 700});
  b.Ribbon(dialog.card, "DAILY CHALLENGE", palette::kAmber);
  c.helpMessage = b.Body(dialog.card, "Message", "", 130, 70, 36);
  // Rows are 72 high and 85 apart, which leaves 13 between them.
  engine::Text& three = RewardRow(b, dialog.card, "Three", "3 coins", 90, b.Coin(), 520);
  engine::Text& two = RewardRow(b, dialog.card, "Two", "2 coins", 5, Gem(b), 520);
  engine::Text& one = RewardRow(b, dialog.card, "One", "1 coin", -80, b.Coin(), 520);
  // The figures the round pays, written at start, and the help figures, written when a countdown ends,
  // share the rows: the scene sets both to the same amounts.
  c.initialMaxCoinsText = three;
  c.maxCoinsText = three;
  c.initialMaxGemText = two;
  c.maxGemText = two;
  c.initialMinCoinsText = one;
  c.minCoinsText = one;
  b.DialogButton(dialog.card, "Home", "HOME", palette::kSlate, -150, 240,
                 B::Calls(c, [](MasterStrikeManager& m) { m.GoToHome(); }));
  b.DialogButton(dialog.card, "Play", "PLAY", palette::kGreen, 150, 240,
                 B::Calls(c, [](MasterStrikeManager& m) { m.PlayFree(); }));
  // The controller gets the outer panel, not the card, so switching it takes the whole dialog
  // along.
  c.helpPanel = dialog.panel;
}

void BuildTimer(B& b, GameObject& root, MasterStrikeManager& c) {
  B::Dialog dialog = b.MakeDialog(root, "Timer Panel", {620, 520});
  b.Ribbon(dialog.card, "DAILY CHALLENGE", palette::kAmber);
  b.Body(dialog.card, "Message", "Next challenge in", 140, 70, 34);
  GameObject& well = B::BelowTop(b.Node("Well", dialog.card), 0, 225, {440, 110});
  b.AddImage(well, b.Field(palette::kWell, palette::kGoldRim)).raycastTarget = false;
  // A sibling of the well, added after it so that the digits draw on top. The centres must agree:
  // the well's is 225 + 55 = 280 below the card's top, and the text's is 260 + 20 = 280. Move one
  // and the other has to follow.
  c.timer = b.TextAt(dialog.card, "Timer", "", {0, -20}, {420, 100},
                     {.size = 54, .color = palette::kGold, .shrinkTo = 36});
  b.DialogButton(dialog.card, "Home", "HOME", palette::kSlate, 0, 280,
                 B::Calls(c, [](MasterStrikeManager& m) { m.GoToHome(); }));
  c.timerPanel = dialog.panel;
}

void BuildReward(B& b, GameObject& root, MasterStrikeManager& c) {
  B::Dialog dialog = b.MakeDialog(root, "Reward Panel", {620, 480});
  b.Ribbon(dialog.card, "WELL PLAYED", palette::kGreen);
  b.Decoration(dialog.card, "Coin", b.Coin(128), {0, 50}, {110, 110});
  c.rewardMessage = b.Body(dialog.card, "Message", "", 270, 70, 32);
  // The only button on this panel: the player leaves it through CollectReward, with no separate
  // way home.
  b.DialogButton(dialog.card, "Collect", "COLLECT", palette::kOrange, 0, 300,
                 B::Calls(c, [](MasterStrikeManager& m) { m.CollectReward(); }));
  c.rewardedPanel = dialog.panel;
}

}  // namespace

// Meant to run once per controller: a second call would create another root, redirect the single
// references to the new objects and add three more entries to chanceSprites after the old ones.
void BuildMasterStrikeScreen(engine::Device& device, MasterStrikeManager& controller) {
  B b(device);
  GameObject& root = device.CreateGameObject(std::string(master_strike_screen::kRoot));
  root.AddComponent<engine::Canvas>();
  // Later siblings draw over earlier ones.
  BuildTopBar(b, root, controller);
  // Built before the dialogs, so that they cover the table and the top bar when shown.
  BuildRewardTable(b, root, controller);
  BuildHelp(b, root, controller);
  BuildTimer(b, root, controller);
  BuildReward(b, root, controller);
}

}  // namespace scenes
