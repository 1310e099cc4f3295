/*
 * Builds the card game's canvas and connects it to the GameManager in both directions: views are
 * stored in the manager's fields, and buttons call its methods through On. BuildCardsScreen runs
 * the section builders in drawing order, and the confetti is made apart from the canvas. Nothing
 * here decides when something appears; many objects start inactive and the manager holds the
 * references to show them. Object names form the paths listed in cards_screen, so renaming a node
 * means changing its path as well.
 */
#include "scenes/cards_screen.h"

#include <memory>
#include <string>

#include "cards/game_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/card_art.h"
#include "scenes/art/menu_art.h"
#include "scenes/art_cache.h"
#include "scenes/confetti.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using cards::GameManager;
using engine::Color;
using engine::GameObject;
using engine::TextAnchor;
using B = UiBuilder;

// Canvas units on a 9:16 screen: 720 across, 1280 down, 1.6 for each pixel of a 450x800 window. The
// table's camera shows 120 canvas units per world unit there, so the DEAL button stands beside the
// trick (world y 1.9) and the computer's count under its backs (world y 3.75).
constexpr float kDealY = -412;
// DEAL is centred 246 / 120 = 2.05 world units right of the middle, clear of the trick frame,
// which ends at 1.0.
constexpr float kDealX = 246;
constexpr float kCountY = -282;
// This is 65 units above the middle of a 1280-high canvas, or world y 0.54, between the trick and
// the player's columns.
constexpr float kMessageY = -575;

// Ties an action to the manager and gives back a plain callback for a button. The manager arrives
// as the action's argument, so the lambdas below capture nothing.
template <class F>
std::function<void()> On(GameManager& c, F action) {
  return B::Calls(c, std::move(action));
}

// A hint: a dialog with a ribbon, its text and one button.
GameObject& Hint(B& b, GameObject& root, const char* name, const char* title, const char* text,
                 const char* button, const char* caption, std::function<void()> onClick, float height = 470) {
  // The text gets whatever height remains after 270 units for ribbon, margins and button: 200 in
  // the default dialog, 290 at a height of 560. A height must therefore stay well above 270.
  B::Dialog dialog = b.MakeDialog(root, name, {620, height});
  b.Ribbon(dialog.card, title, palette::kTeal);
  b.Body(dialog.card, "Message", text, 126, height - 270, 32);
  b.DialogButton(dialog.card, button, caption, palette::kGreen, 0, 260, std::move(onClick));
  // The caller receives the outer panel rather than the card, so switching it takes the whole
  // dialog along.
  return dialog.panel;
}

void BuildTopBar(B& b, GameObject& root, GameManager& c) {
  GameObject& bar = b.Node("Top Bar", root);
  // Anchored to both top corners, the bar follows the canvas width and hangs 112 units down from
  // the edge. Its children sit at -56, the middle of that height.
  B::Rect(bar).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 112});
  b.AddImage(bar, engine::Sprite()).color = palette::kTopBar;

  GameObject& picture = B::FromTop(b.Node("Picture", bar), {-300, -56}, {88, 88});
  // The frame comes first so the picture draws over it; 88 against 76 leaves a rim of 6 units.
  b.Decoration(picture, "Frame", b.AvatarFrame(), {0, 0}, {88, 88});
  c.profilePic = b.Decoration(picture, "Image", b.Avatar(0), {0, 0}, {76, 76});
  b.Label(B::FromTop(b.Node("Name", bar), {-110, -56}, {280, 60}), "YOU",
          {.size = 34, .color = palette::kBody, .anchor = TextAnchor::kMiddleLeft, .shrinkTo = 22});

  GameObject& quit = B::FromTop(b.Node("Quit", bar), {270, -56}, {160, 76});
  b.TextButton(quit, b.ButtonFace(palette::kSlate), "QUIT", 30,
               On(c, [](GameManager& m) { m.showQuitDialog(); }));
  quit.SetActive(false);
  // The manager gets the button's object, not the Button, because it has to show and hide it.
  c.closeButton = quit;
}

// The title is right-aligned in a box ending at 60 and the count left-aligned in one starting at
// 80, so the gap between them stays the same whether the number has one digit or two.
void BuildComputer(B& b, GameObject& root, GameManager& c) {
  GameObject& computer = B::FromTop(b.Node("Computer", root), {0, kCountY}, {600, 44});
  b.TextAt(computer, "Title", "COMPUTER", {-90, 0}, {300, 44},
           {.size = 28, .color = palette::kBody, .anchor = TextAnchor::kMiddleRight});
  c.computerCount = b.TextAt(computer, "Count", "", {140, 0}, {120, 44},
                             {.size = 30, .color = palette::kGold, .anchor = TextAnchor::kMiddleLeft});
  computer.SetActive(false);
  c.computerArea = computer;
}

void BuildDeal(B& b, GameObject& root, GameManager& c) {
  // The glow is made before the button so that it lies behind it, showing 25 units at each side
  // and 28 above and below.
  GameObject& glow = B::FromTop(b.Node("Glow", root), {kDealX, kDealY}, {250, 160});
  // It reuses the trick frame's drawing at another size, so it needs a key of its own: under
  // "cards.trick" the cache would mix up the two pictures.
  auto& halo = b.AddImage(glow, b.Picture("cards.glow", [] { return art::TrickFrame(250, 160); }),
                          Color(1.0f, 0.86f, 0.3f, 0.9f));
  // The glow is larger than the button and must not catch taps meant for what lies around it.
  halo.raycastTarget = false;
  glow.SetActive(false);
  c.glow = glow;

  GameObject& deal = B::FromTop(b.Node("Deal", root), {kDealX, kDealY}, {200, 104});
  b.TextButton(deal, b.ButtonFace(palette::kOrange), "DEAL", 38,
               On(c, [](GameManager& m) { m.pushUserCard(); }));
  deal.SetActive(false);
  c.pushButton = deal;

  // The arrow's box ends at -350, 10 units above the button's top edge at -360, and the glyph
  // points down at it. Glow, button and arrow are separate siblings, so each can be switched
  // without the others.
  GameObject& arrow = B::FromTop(b.Node("Arrow", root), {kDealX, kDealY + 92}, {80, 60});
  b.Label(arrow, "\u25BC", {.size = 48, .color = palette::kGold});
  arrow.SetActive(false);
  c.arrowImage = arrow;
}

void BuildMessage(B& b, GameObject& root, GameManager& c) {
  // The outer node stays active and carries the animator, while the inner panel is the part that
  // starts hidden. An animator placed on the hidden panel itself could not bring it into view.
  GameObject& message = B::FromTop(b.Node("Message", root), {0, kMessageY}, {680, 130});
  GameObject& panel = B::Full(b.Node("Panel", message));
  // Taps pass through the banner to the table.
  b.AddImage(panel, b.ButtonFace(palette::kSlate)).raycastTarget = false;
  c.dealMessage = b.TextAt(panel, "Text", "", {0, 4}, {640, 116}, {.size = 30, .shrinkTo = 20});
  panel.SetActive(false);
  // "Panel" is the child's name as the animation looks it up, so it must match the node created
  // above.
  c.dealAnimator =
      message.AddComponent<engine::Animator>(B::PopController(std::string(GameManager::MOVE), "Panel", 2.5f));
}

// Each hint gets its own handler in the manager, even where the captions are all "OK", because
// what follows differs from hint to hint. The panels are created in the order of
// cards_screen::kHints.
void BuildHints(B& b, GameObject& root, GameManager& c) {
  c.helpPanel = Hint(b, root, "Help Panel", "CARDS",
                     "Play your cards against the computer.\nThe first side to run out of cards wins!",
                     "Next", "NEXT", On(c, [](GameManager& m) { m.NextButtonHelpClicked(); }));
  // The longest text here needs the taller card: 560 gives it 290 units instead of 200.
  c.cardHelpPanel =
      Hint(b, root, "Card Help Panel", "HOW TO PLAY",
           "Lead any card. The other side must follow suit when it can: the higher card wins and "
           "leads next.\nNo card of the suit? Play any other card, and the side that led takes "
           "both cards back.",
           "Begin", "BEGIN", On(c, [](GameManager& m) { m.BeginClicked(); }), 560);
  c.handHelpPanel =
      Hint(b, root, "Hand Help Panel", "YOUR CARDS",
           "Your cards are sorted by suit, one column each, the highest at the bottom.\nTap a card "
           "to choose it.",
           "OK", "OK", On(c, [](GameManager& m) { m.OKCardHelpClick(); }));
  c.aceHelpPanel =
      Hint(b, root, "Ace Help Panel", "ACE OF SPADES",
           "You hold the Ace of Spades <color=yellow>(\u2660)</color>, so you lead the first trick.", "OK",
           "OK", On(c, [](GameManager& m) { m.OKCardAceHelpClick(); }));
  c.dealButtonHelpPanel =
      Hint(b, root, "Deal Help Panel", "DEAL", "Press DEAL to play the card you have chosen.", "OK", "OK",
           On(c, [](GameManager& m) { m.OKDealButtonHelpClicked(); }), 420);
  c.userTurnPanel = Hint(b, root, "User Turn Panel", "YOUR LEAD",
                         "Your card was higher, so you lead the next trick: choose any card and press DEAL.",
                         "OK", "OK", On(c, [](GameManager& m) { m.UserTurnOkClicked(); }));
  c.hitHelpPanel =
      Hint(b, root, "Hit Help Panel", "NO CARD OF THIS SUIT",
           "You cannot follow the computer's suit: play any card, and the computer takes both cards "
           "back.",
           "OK", "OK", On(c, [](GameManager& m) { m.HitHelpOkClicked(); }));
  c.opponentHitPanel =
      Hint(b, root, "Opponent Hit Panel", "BOTH CARDS ARE YOURS",
           "The computer had no card of your suit: your card and the one it gave you go into your "
           "hand. Lead again.",
           "OK", "OK", On(c, [](GameManager& m) { m.OpponentHitClicked(); }));

  // The bubble beside DEAL leaves the cards free to tap.
  GameObject& bubble = B::FromTop(b.Node("Deal Dialog", root), {40, kDealY - 130}, {400, 110});
  // The bubble reaches from -487 to -597, just under the button's lower edge at -464. It crosses
  // the message banner, which starts at -510, and draws over it because it is built later. With no
  // full-screen panel and no raycast on its image, only its OK button is meant to take taps.
  b.AddImage(bubble, b.ButtonFace(palette::kTeal)).raycastTarget = false;
  b.TextAt(bubble, "Text", "Press DEAL \u25B6", {-50, 4}, {280, 90}, {.size = 28, .shrinkTo = 18});
  GameObject& ok = B::Centre(b.Node("OK", bubble), {140, 0}, {96, 72});
  b.TextButton(ok, b.ButtonFace(palette::kGreen), "OK", 28,
               On(c, [](GameManager& m) { m.OKDealDialogClick(); }));
  bubble.SetActive(false);
  c.dealDialog = bubble;
}

void BuildQuit(B& b, GameObject& root, GameManager& c) {
  // The two buttons are 240 wide at -140 and 140, which leaves 40 units between them.
  B::Dialog dialog = b.MakeDialog(root, "Quit Dialog", {600, 420});
  b.Ribbon(dialog.card, "QUIT", palette::kRed);
  c.quitMessage = b.Body(dialog.card, "Message", "Do you want to\nquit the game?", 130, 120, 36);
  engine::Button& leave = b.DialogButton(dialog.card, "Leave", "Quit", palette::kRed, -140, 240,
                                         On(c, [](GameManager& m) { m.GoBackToMenu(); }));
  // `quitButton` holds the Text of the caption, not the Button, so the manager can reword it along
  // with `quitMessage`. If the button had no "Label" child, the field would stay unset.
  if (engine::Transform* label = leave.transform().Find("Label"))
    c.quitButton = label->gameObject().GetComponent<engine::Text>();
  b.DialogButton(dialog.card, "Cancel", "Cancel", palette::kGreen, 140, 240,
                 On(c, [](GameManager& m) { m.CancelQuit(); }));
  c.quitDialog = dialog.panel;
}

void BuildEnd(B& b, GameObject& root, GameManager& c) {
  // The win banner is only a ribbon on an empty full-size node, so the table stays visible around
  // it. It is built before the game-over panel, which therefore covers it when both are shown.
  GameObject& win = B::Full(b.Node("You Win Panel", root));
  GameObject& ribbon = B::Centre(b.Node("Ribbon", win), {0, 120}, {560, 150});
  b.AddImage(ribbon, b.ButtonFace(palette::kAmber)).raycastTarget = false;
  b.FillLabel(ribbon, "Label", "YOU WIN!", {.size = 72});
  win.SetActive(false);
  c.youWinPanel = win;

  GameObject& panel = b.Shade(root, "Game Over Panel");
  GameObject& card = B::Centre(b.Node("Card", panel), {0, 0}, {620, 820});
  b.AddImage(card, b.Panel()).raycastTarget = false;
  b.Ribbon(card, "GAME OVER", palette::kRed);
  // Rows are placed by their distance from the card's top and must not run into each other:
  // picture 140 to 290, name 300 to 356, coins 380 to 464, XP 480 to 564. The rest of the 820 is
  // left for the buttons.
  GameObject& picture = B::BelowTop(b.Node("Picture", card), 0, 140, {150, 150});
  b.Decoration(picture, "Frame", b.AvatarFrame(), {0, 0}, {150, 150});
  c.winProfilePic = b.Decoration(picture, "Image", b.Avatar(0), {0, 0}, {128, 128});
  c.playerName = b.Label(B::BelowTop(b.Node("Name", card), 0, 300, {540, 56}), "",
                         {.size = 38, .color = palette::kBody, .shrinkTo = 24});
  // The trophy spans 150 to 270 across, to the right of the picture, which ends at 75, and inside
  // the card's edge at 310.
  GameObject& trophy = B::BelowTop(b.Node("Trophy", card), 210, 130, {120, 120});
  b.AddImage(trophy, b.Picture("cards.trophy", [] { return art::Trophy(160); })).raycastTarget = false;
  trophy.SetActive(false);
  c.trophy = trophy;

  // Makes one row with an icon and an empty number and returns the number's Text for the manager
  // to fill. `name` becomes part of the path, as in "Coins/Amount". The icon ends at -130, exactly
  // where the text box begins.
  const auto amount = [&](const char* name, float top, const engine::Sprite& icon) -> engine::Text& {
    GameObject& row = B::BelowTop(b.Node(name, card), 0, top, {420, 84});
    b.AddImage(row, b.Field(palette::kWell, palette::kGoldRim)).raycastTarget = false;
    b.Decoration(row, "Icon", icon, {-160, 0}, {60, 60});
    return b.TextAt(row, "Amount", "", {30, 0}, {320, 70}, {.size = 36, .color = palette::kGold});
  };
  c.winCoins = amount("Coins", 380, b.Coin());
  c.xps = amount("XP", 480, b.LevelStar());

  GameObject& home = B::FromBottom(b.Node("Home", card), -140, 90, {250, 100});
  // HOME leads to the same manager call as Leave in the quit dialog. These two fields keep the
  // Button itself, unlike `quitButton`.
  c.homeButton = b.TextButton(home, b.ButtonFace(palette::kBlue), "HOME", 36,
                              On(c, [](GameManager& m) { m.GoBackToMenu(); }));
  GameObject& replay = B::FromBottom(b.Node("Replay", card), 140, 90, {250, 100});
  c.retryButton = b.TextButton(replay, b.ButtonFace(palette::kGreen), "REPLAY", 36,
                               On(c, [](GameManager& m) { m.ReplayClicked(); }));
  panel.SetActive(false);
  c.gameOverPanel = panel;
}

// The confetti lives in the world, not on the canvas, so its path has no "Cards/" in front. On a
// 9:16 screen it starts just above the top edge (5.5 against 5.333) and spans the full 6 units of
// the view; z = -3 puts it nearer the camera than the trick's cards at -1.
void BuildConfetti(engine::Device& device, GameManager& c) {
  c.winParticle = CreateConfetti(device, cards_screen::kWinParticles,
                                 {.position = {0, 5.5f, -3}, .width = 6, .lifetime = 3.5f});
}

}  // namespace

// The builder is local and gone on return, which works because the button actions refer to the
// controller and never to the builder. The controller must outlive the buttons.
void BuildCardsScreen(engine::Device& device, GameManager& controller) {
  B b(device);
  // This name is the first part of the canvas paths in cards_screen.
  GameObject& root = device.CreateGameObject(std::string(cards_screen::kRoot));
  root.AddComponent<engine::Canvas>();
  // Later siblings draw over earlier ones.
  BuildTopBar(b, root, controller);
  BuildComputer(b, root, controller);
  BuildDeal(b, root, controller);
  BuildMessage(b, root, controller);
  BuildHints(b, root, controller);
  BuildQuit(b, root, controller);
  BuildEnd(b, root, controller);
  BuildConfetti(device, controller);
}

}  // namespace scenes
