/*
 * Builds the menu's canvas in code and ties it to one MenuManager. BuildMenuScreen makes the
 * manager and the root, then runs the builders in turn; they add nodes under the root, keep the
 * parts the menu changes later in the manager's fields, and bind taps to its methods through On.
 * The button and row tables hold actions that take a MenuManager&, so they stay plain data until
 * On gives them their target. Later panels show above earlier ones, which makes the order of the
 * builder calls the stacking order. The stored profile is read during the build so that the first
 * frame already shows the player's name, picture, balance and tutorial variant.
 */
#include "scenes/menu_screen.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "core/share_manager.h"
#include "menu/menu_manager.h"
#include "menu/more_games_handler.h"
#include "menu/rate_us_helper.h"
#include "platform/ads.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/avatar_art.h"
#include "scenes/art/menu_art.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/palette.h"
#include "scenes/store_panel.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Sprite;
using engine::TextAnchor;
using menu::MenuManager;
using Action = std::function<void(MenuManager&)>;
using palette::kBlue;
using palette::kBody;
using palette::kGold;
using palette::kGreen;
using palette::kOrange;
using palette::kPurple;
using palette::kRed;
using palette::kSlate;
using palette::kTeal;

// The round controls' row (the challenge and the reward offers): its centre above the bottom edge and
// their size, set so the row, the icon bar and the advert banner's strip below it fit under the mode
// buttons of either main panel.
constexpr float kRoundRow = 335;
// With the centre at 335 and a size of 130, the round buttons reach from 270 to 400 above the
// bottom edge. The challenge's caption is centred 98 lower, at 237, and 40 high, so it fills 217
// to 257, just under its button. Changing either constant moves these edges together with the row.
constexpr float kRoundSize = 130;

// What a control of the menu calls: `action` on the menu's controller while it lives.
std::function<void()> On(MenuManager& m, Action action) {
  return UiBuilder::Calls(m, std::move(action));
}

// A dialog of the menu: the card with a ribbon carrying its title and, when it can be closed, the close
// control calling `close`.
UiBuilder::Dialog MakeDialog(UiBuilder& b, GameObject& root, std::string name, std::string title,
                             glm::vec2 cardSize, art::Color ribbon, std::function<void()> close = {}) {
  UiBuilder::Dialog d = b.MakeDialog(root, std::move(name), cardSize);
  b.Ribbon(d.card, std::move(title), ribbon);
  // An empty `close` leaves the card without a close control, which makes its own buttons the way
  // out. The reward, retry, no-video, level-up, update and quit dialogs rely on this. The test has
  // to come before the move, which gives the function away.
  if (close) b.CloseButton(d.card, std::move(close));
  return d;
}

// The sunk pill that carries an amount of coins or XP.
engine::Image& AmountWell(UiBuilder& b, GameObject& object) {
  // The pill takes no taps, so one that lies on something clickable, such as the stake on a city
  // card, does not get in the way of the button below.
  engine::Image& image = b.AddImage(object, b.Field(palette::kWell, palette::kGoldRim));
  image.raycastTarget = false;
  return image;
}
// The sunk row of a dialog's list.
engine::Image& RowWell(UiBuilder& b, GameObject& object) {
  // As with the pill, the row's background is decoration and takes no taps; the row's buttons are
  // nodes of their own inside it.
  engine::Image& image = b.AddImage(object, b.Field(palette::kRow, palette::kRowRim));
  image.raycastTarget = false;
  return image;
}

// Makes the animator for the whole canvas: a rest state without a clip and a state that raises the
// alpha from 0.35 to 1 in 0.3 seconds. Firing MenuManager::FADE_TRIGGER starts it. The trigger's
// name comes from the manager's constant, so the controller and the code that fires it cannot
// drift apart.
std::shared_ptr<engine::AnimatorController> FadeController() {
  auto fade = std::make_shared<engine::AnimationClip>();
  fade->name = "Fade";
  fade->tweens.push_back(engine::Tween::Alpha("", 0.35f, 1.0f, 0.3f, 0.0f, engine::Ease::kOutQuad));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddTrigger(std::string(MenuManager::FADE_TRIGGER));
  controller->AddState("Idle");
  controller->AddState("Fade", fade);
  // Leaving from any state means the fade does not depend on the controller being back in Idle
  // when the trigger is fired.
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Fade",
                            {{std::string(MenuManager::FADE_TRIGGER)}});
  // No trigger is needed for the way back: the exit time returns the controller to Idle once the
  // clip has played.
  controller->AddTransition("Fade", "Idle", {}, /*hasExitTime=*/true);
  return controller;
}

// Makes the looping swell of the daily challenge's button. A single state is enough, since the
// pulse is started and stopped by enabling the animator and not by a trigger.
std::shared_ptr<engine::AnimatorController> PulseController() {
  auto pulse = std::make_shared<engine::AnimationClip>();
  pulse->name = "Pulse";
  pulse->loop = true;
  pulse->tweens.push_back(
      engine::Tween::Scale("", glm::vec3(1.0f), glm::vec3(1.09f), 0.55f, 0.0f, engine::Ease::kInOutQuad));
  // The second tween waits 0.55 seconds, exactly the length of the first, and ends at the scale
  // the first began with. One loop therefore takes 1.1 seconds and joins without a jump; changing
  // one duration means changing the other's delay too.
  pulse->tweens.push_back(
      engine::Tween::Scale("", glm::vec3(1.09f), glm::vec3(1.0f), 0.55f, 0.55f, engine::Ease::kInOutQuad));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddState("Pulse", pulse);
  return controller;
}

// ---- The main screen ----

void BuildBackground(UiBuilder& b, GameObject& root) {
  GameObject& background = UiBuilder::Full(b.Node("Background", root));
  b.AddImage(background, b.Picture("menu.background", [] {
     return art::MenuBackground(360, 640);
   })).raycastTarget = false;
}

// Builds the strip along the top with the picture, name, level and balance. BuildMenu later finds
// the two level labels by path to hand them to the progression, so renaming a node on the way to
// them must go together with the path constants in the header.
void BuildPlayerPanel(UiBuilder& b, GameObject& root, MenuManager& m) {
  const engine::Prefs& prefs = b.device().prefs();
  GameObject& panel = b.Node("Player Panel", root);
  b.Rect(panel).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150});
  b.AddImage(panel, Sprite(), palette::kStrip).raycastTarget = false;
  m.playerPanel = panel;

  // The picture with the name beside it; the profile component replaces both once it knows the player.
  GameObject& avatar = b.Node("Avatar", panel);
  b.Rect(avatar).Set({0, 1}, {0, 1}, {0, 1}, {18, -16}, {118, 118});
  b.AddImage(avatar, b.AvatarFrame()).raycastTarget = false;
  int avatarIndex = core::profile::GetInt(prefs, core::profile::AVATAR);
  // A stored index outside the avatar list, below zero or past its end, falls back to the first
  // picture, so b.Avatar is not asked for one that does not exist.
  if (avatarIndex < 0 || avatarIndex >= art::AvatarCount()) avatarIndex = 0;
  b.Decoration(avatar, "Picture", b.Avatar(avatarIndex), {0, 0}, {98, 98});
  GameObject& name = b.Node("Name", avatar);
  b.Rect(name).Set({1, 1}, {1, 1}, {0, 1}, {16, -4}, {300, 52});
  std::string shownName = core::profile::GetString(prefs, core::profile::NAME);
  // A profile with no name yet shows as "Guest". This affects the label alone; nothing is written
  // back to the preferences.
  if (shownName.empty()) shownName = "Guest";
  b.Label(name, shownName, {.size = 34, .anchor = TextAnchor::kMiddleLeft, .shrinkTo = 24});
  m.playerAvatar = avatar;

  // The level star and the XP towards the next level, kept up to date by the progression.
  GameObject& level = b.Node("Level", panel);
  b.Rect(level).Set({0, 1}, {0, 1}, {0, 1}, {148, -74}, {290, 64});
  m.levelNumberView = level;
  GameObject& star = b.Node("Star", level);
  b.Rect(star).Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {64, 64});
  b.AddImage(star, b.LevelStar()).raycastTarget = false;
  // The "1" here and the "0/200" of the XP label are starting texts, shown until the progression
  // writes the player's real figures.
  b.FillLabel(star, "Level Number", "1", {.size = 26, .color = palette::kStarInk});
  GameObject& xp = b.Node("XP", level);
  b.Rect(xp).Set({0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
  // The XP label first fills the whole level node, then its left edge moves in by 76: the star's
  // 64 plus a gap of 12. A wider star needs a larger offset.
  b.Rect(xp).SetOffsetMin({76, 0});
  b.Rect(xp).SetOffsetMax({0, 0});
  b.Label(xp, "0<color=#ffff00ff>/</color>200",
          {.size = 28, .color = kBody, .anchor = TextAnchor::kMiddleLeft});

  // The balance.
  GameObject& coins = b.Node("Coins", panel);
  b.Rect(coins).Set({1, 1}, {1, 1}, {1, 1}, {-20, -40}, {240, 72});
  AmountWell(b, coins);
  GameObject& icon = b.Node("Icon", coins);
  // The coin is centred 8 from the pill's left edge and is 76 wide, so it hangs 30 over the edge
  // and ends 46 inside. The amount starts at 56 and stays clear of it.
  b.Rect(icon).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {8, 0}, {76, 76});
  b.AddImage(icon, b.Coin()).raycastTarget = false;
  GameObject& amount = b.Node("Amount", coins);
  b.Rect(amount).Stretch(56, 0, 22, 0);
  // The stored balance from the first frame on: the scene is drawn once before its controller starts.
  m.coinsText =
      b.Label(amount, MenuManager::getRepresentationcoins(core::profile::GetInt(prefs, core::profile::COINS)),
              {.size = 36, .color = kGold, .anchor = TextAnchor::kMiddleRight});
}

// One of the main panel's buttons: the label and its icon.
struct Entry {
  const char* name;
  const char* label;
  art::Color colour;
  art::MenuGlyph glyph;
  Action action;
};

// Builds one variant of the main panel, a column of equally high buttons from a table of entries.
// The panel is returned so that the caller can keep it in the manager and show or hide the column
// as a whole.
GameObject& BuildModePanel(UiBuilder& b, GameObject& root, MenuManager& m, const char* name,
                           std::span<const Entry> entries, float buttonHeight, float gap) {
  GameObject& panel = b.Node(name, root);
  // The last button has no gap after it, hence the subtraction. Three buttons of 118 with gaps of
  // 28 give 3 * 146 - 28 = 410; the tutorial's four of 100 with gaps of 18 give 4 * 118 - 18 =
  // 454. Starting at 420, the columns end at 830 and 874 below the top.
  const float height = static_cast<float>(entries.size()) * (buttonHeight + gap) - gap;
  UiBuilder::BelowTop(panel, 0, 420, {560, height});
  float top = 0;
  for (const Entry& entry : entries) {
    GameObject& object = UiBuilder::BelowTop(b.Node(entry.name, panel), 0, top, {560, buttonHeight});
    // On takes the action by value, so the button keeps a copy and the caller's table may go out
    // of scope once the panel is built.
    b.TextButton(object, b.ButtonFace(entry.colour), entry.label, 34, On(m, entry.action),
                 b.Glyph(entry.glyph, 96));
    top += buttonHeight + gap;
  }
  return panel;
}

void BuildMainScreen(UiBuilder& b, GameObject& root, MenuManager& m) {
  GameObject& title = UiBuilder::BelowTop(b.Node("Title", root), 0, 168, {640, 230});
  b.AddImage(title, b.Picture("menu.title", [] {
     auto fonts = art::FontLibrary::Create();
     // If the font library cannot be created, a one-pixel image takes the title's place. The node
     // still exists then, and gameTitle refers to a real object either way.
     return fonts ? art::MenuTitle(*fonts, 640, 230) : art::Image(1, 1);
   })).raycastTarget = false;
  m.gameTitle = title;

  // The two tables share three modes, and the tutorial's adds its own entry on top. A change to a
  // shared mode's label, icon or action has to be made in both, or the panels will differ.
  const Entry main[] = {
      {"Play Online", "PLAY ONLINE", kOrange, art::MenuGlyph::kBall,
       [](MenuManager& mm) { mm.OnMultiplyerClicked(); }},
      {"Play With Friends", "PLAY WITH FRIENDS", kGreen, art::MenuGlyph::kFriends,
       [](MenuManager& mm) { mm.OnPlayWithFriendsClicked(); }},
      {"Carrom", "PASS & PLAY CARROM", kPurple, art::MenuGlyph::kCarrom,
       [](MenuManager& mm) { mm.OnOfflineClicked(); }},
  };
  m.menuPanel = BuildModePanel(b, root, m, "Main Panel", main, 118, 28);
  const Entry tutorial[] = {
      {"Start Tutorial", "LEARN TO PLAY", kOrange, art::MenuGlyph::kPlay,
       [](MenuManager& mm) { mm.HelpItemClicked(); }},
      {"Play Online", "PLAY ONLINE", kBlue, art::MenuGlyph::kBall,
       [](MenuManager& mm) { mm.OnMultiplyerClicked(); }},
      {"Play With Friends", "PLAY WITH FRIENDS", kGreen, art::MenuGlyph::kFriends,
       [](MenuManager& mm) { mm.OnPlayWithFriendsClicked(); }},
      {"Carrom", "PASS & PLAY CARROM", kPurple, art::MenuGlyph::kCarrom,
       [](MenuManager& mm) { mm.OnOfflineClicked(); }},
  };
  m.menuPanelHelp = BuildModePanel(b, root, m, "Tutorial Panel", tutorial, 100, 18);
  // The profile component picks the variant at start; until it runs, the stored tutorial flag does.
  const bool tutorialPending = core::profile::IsOn(b.device().prefs(), core::profile::SHOW_HELP);
  // The two panels lie in the same place, so exactly one may be active. Both calls use the same
  // flag, one of them negated, to keep it that way.
  m.menuPanel->SetActive(!tutorialPending);
  m.menuPanelHelp->SetActive(tutorialPending);

  // The daily challenge: its first child is the ready mark, shown with the pulse when a round is due.
  GameObject& challenge =
      UiBuilder::FromBottom(b.Node("Vezodi Zereve", root), -225, kRoundRow, {kRoundSize, kRoundSize});
  // Made before RoundButton runs, because nodes the button adds would otherwise come ahead of the
  // mark and it would no longer be the first child.
  GameObject& mark = b.Node("Ready Mark", challenge);
  b.Rect(mark).Set({1, 1}, {1, 1}, {0.5f, 0.5f}, {-16, -16}, {50, 50});
  b.AddImage(mark, b.Picture("ready.mark", [] { return art::ReadyMark(64); })).raycastTarget = false;
  mark.SetActive(false);
  b.RoundButton(challenge, b.Picture("menu.challenge", [] { return art::ChallengeIcon(160); }), "", 0,
                On(m, [](MenuManager& mm) { mm.LaunchMasterStrike(); }));
  auto& pulse = challenge.AddComponent<engine::Animator>(PulseController());
  // The animator starts switched off, in step with the hidden mark; the manager holds a reference
  // to it through masterStrikerAnimator.
  pulse.enabled = false;
  m.masterStrikeIcon = challenge;
  m.masterStrikerAnimator = pulse;
  // The caption hangs from the root and not from the button, so the pulse does not scale it. That
  // is also why the manager needs a reference of its own to it: hiding the button does not hide
  // the caption.
  GameObject& challengeLabel =
      UiBuilder::FromBottom(b.Node("Vezodi Zereve Label", root), -225, kRoundRow - 98, {300, 40});
  b.Label(challengeLabel, "VEZODI ZEREVE", {.size = 26, .color = kGold});
  m.masterStrikeLable = challengeLabel;

  // The reward offers.
  GameObject& rewards = UiBuilder::FromBottom(b.Node("Rewards", root), 110, kRoundRow, {400, kRoundSize});
  m.rewardContainer = rewards;
  // Positions in here are relative to the container, which sits at 110. Free Coins at -85 ends up
  // at 25 on the screen and Invite at 235, with the challenge to their left at -225.
  GameObject& freeCoins =
      UiBuilder::Centre(b.Node("Free Coins", rewards), {-85, 0}, {kRoundSize, kRoundSize});
  b.RoundButton(freeCoins, b.RoundFace(art::MenuGlyph::kVideo, kGreen, 160), "FREE COINS", 26,
                On(m, [](MenuManager& mm) { mm.watchAdClicked(); }));
  b.Decoration(freeCoins, "Coin", b.Coin(), {52, 52}, {54, 54});
  m.watchAdButton = freeCoins;
  GameObject& invite = UiBuilder::Centre(b.Node("Invite", rewards), {125, 0}, {kRoundSize, kRoundSize});
  b.RoundButton(invite, b.RoundFace(art::MenuGlyph::kInvite, kBlue, 160), "INVITE", 26,
                On(m, [](MenuManager& mm) { mm.FacebooInviteClicked(); }));

  // The icon bar along the bottom, above the advert banner's strip.
  GameObject& bar = b.Node("Icon Bar", root);
  // The bar reaches down to the screen's bottom edge, behind the advert strip, and shows 156 above
  // it. The icons are centred 102 above the strip and 96 high, so they fill 54 to 150 and leave
  // room below for their captions. The challenge's caption starts at 217, which the bar clears as
  // long as the strip is at most 61 high.
  b.Rect(bar).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 156 + engine::ads::BANNER_STRIP_HEIGHT});
  b.AddImage(bar, Sprite(), palette::kStrip).raycastTarget = false;
  struct Icon {
    const char* name;
    const char* caption;
    art::MenuGlyph glyph;
    art::Color colour;
    Action action;
    // Points at the manager's field that is to receive the finished button, so the loop can fill
    // five different fields with one statement.
    engine::Ref<GameObject>* field;
  };
  const Icon icons[] = {
      {"Settings", "SETTINGS", art::MenuGlyph::kSettings, kSlate, [](MenuManager& mm) { mm.ShowSettings(); },
       &m.settingsButton},
      {"Leaderboard", "RANKING", art::MenuGlyph::kLeaderboard, kOrange,
       [](MenuManager& mm) { mm.ShowLeaderBoard(); }, &m.leaderBoardButton},
      {"Help", "HELP", art::MenuGlyph::kHelp, kTeal, [](MenuManager& mm) { mm.LaunchHelpMode(); },
       &m.helpButton},
      {"Shop", "SHOP", art::MenuGlyph::kShop, kPurple, [](MenuManager& mm) { mm.OpenStore(); }, &m.shopIcon},
      {"Share", "SHARE", art::MenuGlyph::kShare, kBlue, [](MenuManager& mm) { mm.ShareApp(); },
       &m.shareButton},
  };
  // Five icons at steps of 144 starting from -288 land on -288, -144, 0, 144 and 288, centred on
  // the screen. A sixth would need a new start and step.
  float x = -288;
  for (const Icon& icon : icons) {
    // Root children, not the bar's: the menu hides and shows each icon on its own.
    GameObject& object =
        UiBuilder::FromBottom(b.Node(icon.name, root), x, 102 + engine::ads::BANNER_STRIP_HEIGHT, {96, 96});
    b.RoundButton(object, b.RoundFace(icon.glyph, icon.colour), icon.caption, 24, On(m, icon.action));
    *icon.field = object;
    x += 144;
  }
}

// ---- The city selection ----

void BuildCitySelection(UiBuilder& b, GameObject& root, MenuManager& m) {
  // The screen is one full-size node, so the manager can swap it for the main screen by switching
  // betPanel alone.
  GameObject& panel = b.Node("City Selection", root);
  b.Rect(panel).Stretch();
  m.betPanel = panel;

  GameObject& back = b.Node("Back", panel);
  b.Rect(back).Set({0, 1}, {0, 1}, {0.5f, 0.5f}, {78, -75}, {100, 100});
  b.RoundButton(back, b.RoundFace(art::MenuGlyph::kBack, kSlate), "", 0,
                On(m, [](MenuManager& mm) { mm.GoBackToMenu(); }));

  GameObject& title = UiBuilder::BelowTop(b.Node("Title", panel), 0, 168, {640, 70});
  b.Label(title, "CHOOSE YOUR CITY", {.size = 42, .color = kGold});
  GameObject& hint = UiBuilder::BelowTop(b.Node("Hint", panel), 0, 236, {640, 44});
  b.Label(hint, "The winner takes twice the stake", {.size = 28, .color = kBody, .bold = false});

  // The container fits three rows of two cards: 3 * 290 + 2 * 22 = 914 high and 2 * 318 + 24 = 660
  // wide. A seventh city would be placed below its lower edge.
  GameObject& cities = UiBuilder::BelowTop(b.Node("Cities", panel), 0, 300, {660, 3 * 290 + 2 * 22});
  const glm::vec2 card{318, 290};
  for (int city = 0; city < art::CityCount(); ++city) {
    const std::string upper(art::CityName(city));
    // The node's name is the city's name with a capital at the start of each word and the rest in
    // small letters, while the label shows the name as the catalogue has it.
    std::string name;
    for (std::size_t i = 0; i < upper.size(); ++i) {
      const bool wordStart = i == 0 || upper[i - 1] == ' ';
      const char c = upper[i];
      // Letters from A to Z are lowered unless they start the text or follow a space: "NEW YORK"
      // becomes "New York". Other characters pass unchanged, so the result does not depend on the
      // locale.
      name += !wordStart && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Cards fill the grid row by row, with even indices on the left. City 3, for example, goes to
    // the right column of row 1, with its top at 1 * (290 + 22) = 312.
    const float x = city % 2 == 0 ? -171.0f : 171.0f;
    const int row = city / 2;
    const float top = static_cast<float>(row) * (card.y + 22);
    GameObject& object = UiBuilder::BelowTop(b.Node(name, cities), x, top, card);
    // The picture differs from city to city, so the index is part of its key. This image keeps its
    // raycastTarget, unlike the coin and the pill on top of it, because it is the surface the
    // card's button is tapped on.
    b.AddImage(object, b.Picture("menu.city." + std::to_string(city), [city, card] {
      return art::CityCard(city, static_cast<int>(card.x), static_cast<int>(card.y));
    }));
    auto& button = object.AddComponent<engine::Button>();
    button.transition = engine::Selectable::Transition::kNone;
    // The index in the art catalogue is used directly as the enum's value, so both lists must keep
    // the same order. If they differ, a card shows one city's picture and name but starts
    // another's game. The stake below is read from the same value and so belongs to the city that
    // is started.
    const auto value = static_cast<MenuManager::City>(city);
    button.onClick.AddListener(On(m, [value](MenuManager& mm) { mm.OnPlayGameClicked(value); }));

    GameObject& label = b.Node("Name", object);
    b.Rect(label).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 78}, {-24, 50});
    b.Label(label, upper, {.size = 36});
    GameObject& stake = b.Node("Stake", object);
    b.Rect(stake).Set({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {200, 56});
    AmountWell(b, stake);
    GameObject& coin = b.Node("Coin", stake);
    // Centred at 30 and 48 wide, the coin covers 6 to 54 of the pill, and the amount's area begins
    // just after it at 56.
    b.Rect(coin).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {30, 0}, {48, 48});
    b.AddImage(coin, b.Coin()).raycastTarget = false;
    GameObject& amount = b.Node("Amount", stake);
    b.Rect(amount).Stretch(56, 0, 16, 0);
    b.Label(amount, MenuManager::getRepresentationcoins(MenuManager::GetBetFromCity(value)),
            {.size = 32, .color = kGold});
  }
  // Hidden once it is complete. The manager reaches it through the reference kept in betPanel, so
  // it need not be searched for while inactive.
  panel.SetActive(false);
}

// ---- Dialogs ----

void BuildPrivateMatch(UiBuilder& b, GameObject& root, MenuManager& m) {
  UiBuilder::Dialog d = MakeDialog(b, root, "Private Match Panel", "PLAY WITH FRIENDS", {620, 700}, kGreen,
                                   On(m, [](MenuManager& mm) { mm.ClosePrivateMatchPanel(); }));
  b.Decoration(d.card, "Icon", b.Glyph(art::MenuGlyph::kFriends), {0, 160}, {110, 110});
  b.Body(d.card, "Message",
         "Create a private room and share its code with a friend, or join a friend's room.", 262, 130);
  GameObject& create = UiBuilder::BelowTop(b.Node("Create Room", d.card), 0, 410, {440, 104});
  b.TextButton(create, b.ButtonFace(kOrange), "CREATE ROOM", 36,
               On(m, [](MenuManager& mm) { mm.OnCreateRoomClicked(); }));
  b.DialogButton(d.card, "Join Room", "JOIN ROOM", kBlue, 0, 440,
                 On(m, [](MenuManager& mm) { mm.OnJoinRoomClicked(); }));
  m.privateGamePanel = d.panel;
}

// Builds the dialog in which a friend's room code is typed. The manager gets the input field
// itself and not only the panel, so that it can read the code when JOIN is tapped.
void BuildRoomCode(UiBuilder& b, GameObject& root, MenuManager& m) {
  UiBuilder::Dialog d = MakeDialog(b, root, "Room Code Panel", "JOIN ROOM", {600, 560}, kBlue,
                                   On(m, [](MenuManager& mm) { mm.closeEnterJoinPanel(); }));
  b.Body(d.card, "Message", "Enter the 4-digit code of your friend's room.", 130, 90);
  GameObject& code = UiBuilder::BelowTop(b.Node("Code", d.card), 0, 236, {360, 120});
  b.AddImage(code, b.Field(palette::kEntry, palette::kPanelRim));
  auto& field = code.AddComponent<engine::InputField>();
  field.contentType = engine::InputField::ContentType::kPin;
  // Matches the four digits the message asks for. The limit caps the length but does not demand
  // it, so OnJoinUserEnteredRoom can also be called with a shorter entry.
  field.characterLimit = 4;
  GameObject& text = b.Node("Text", code);
  b.Rect(text).Stretch(16, 0, 16, 0);
  field.textComponent = b.Label(text, "", {.size = 64, .color = palette::kEntryInk});
  // The placeholder has the same insets and size as the typed text, so the digits appear where the
  // zeros were.
  GameObject& placeholder = b.Node("Placeholder", code);
  b.Rect(placeholder).Stretch(16, 0, 16, 0);
  field.placeholder = b.Label(placeholder, "0000", {.size = 64, .color = palette::kPlaceholderInk});
  b.DialogButton(d.card, "Join", "JOIN", kGreen, 0, 300,
                 On(m, [](MenuManager& mm) { mm.OnJoinUserEnteredRoom(); }));
  m.roomIdPanel = d.panel;
  m.roomNameField = field;
}

void BuildSettings(UiBuilder& b, GameObject& root, MenuManager& m) {
  UiBuilder::Dialog d = MakeDialog(b, root, "Settings Panel", "SETTINGS", {620, 950}, kSlate,
                                   On(m, [](MenuManager& mm) { mm.CloseSettings(); }));
  // Both faces must be in the manager before the rows are built, because the rows take their first
  // picture from enabledAudio. The manager keeps the pair to swap the face of a switch.
  m.enabledAudio = b.Picture("switch.on", [] { return art::SwitchFace(true, 64); });
  m.diabledAudio = b.Picture("switch.off", [] { return art::SwitchFace(false, 64); });
  struct Row {
    const char* name;
    const char* label;
    art::MenuGlyph glyph;
    Action action;
    engine::Ref<engine::Image>* icon;
  };
  const Row rows[] = {
      {"Sound", "SOUND", art::MenuGlyph::kSound, [](MenuManager& mm) { mm.ToggleAudio(); }, &m.audioToggle},
      {"Music", "MUSIC", art::MenuGlyph::kMusic, [](MenuManager& mm) { mm.ToggleMusic(); }, &m.musicToggle},
      {"Vibration", "VIBRATION", art::MenuGlyph::kVibration, [](MenuManager& mm) { mm.ToggleVibration(); },
       &m.vibrationToggle},
      {"Chat", "QUICK CHAT", art::MenuGlyph::kChat, [](MenuManager& mm) { mm.ToggleCustomMessage(); },
       &m.messageToggle},
  };
  // Four rows at steps of 140 start at 140, 280, 420 and 560, and `top` leaves the loop at 700.
  // The links and the More Games button are placed from that value, so another row pushes them
  // down by 140 and the card's height of 950 must grow with it.
  float top = 140;
  for (const Row& row : rows) {
    GameObject& line = UiBuilder::BelowTop(b.Node(row.name, d.card), 0, top, {520, 120});
    RowWell(b, line);
    GameObject& glyph = b.Node("Icon", line);
    b.Rect(glyph).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {56, 0}, {64, 64});
    b.AddImage(glyph, b.Glyph(row.glyph)).raycastTarget = false;
    GameObject& label = b.Node("Label", line);
    b.Rect(label).Stretch(104, 0, 170, 0);
    b.Label(label, row.label, {.size = 32, .anchor = TextAnchor::kMiddleLeft});
    // Every switch starts with the "on" face, whatever is stored. The image goes into the
    // manager's field for this row, through which the stored state can be shown.
    GameObject& toggle = b.Node("Switch", line);
    b.Rect(toggle).Set({1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-24, 0}, {128, 64});
    *row.icon = b.AddImage(toggle, m.enabledAudio);
    toggle.AddComponent<engine::Button>().onClick.AddListener(On(m, row.action));
    top += 140;
  }
  // The game's store page and the maker's pages.
  struct Link {
    const char* name;
    const char* caption;
    art::Color colour;
    Action action;
  };
  const Link links[] = {
      {"Rate Us", "RATE US", kOrange, [](MenuManager& mm) { mm.RateUs(); }},
      {"Like Us", "LIKE US", kBlue, [](MenuManager& mm) { mm.LikeUs(); }},
      {"Follow Us", "FOLLOW", kTeal, [](MenuManager& mm) { mm.FollowUs(); }},
  };
  // Three links of 176 at steps of 184 sit at -184, 0 and 184, with gaps of 8 between them.
  float x = -184;
  for (const Link& link : links) {
    GameObject& button = UiBuilder::BelowTop(b.Node(link.name, d.card), x, top, {176, 84});
    b.TextButton(button, b.ButtonFace(link.colour), link.caption, 24, On(m, link.action));
    x += 184;
  }
  // The maker's other games: the panel's own component answers it.
  GameObject& games = UiBuilder::BelowTop(b.Node("More Games", d.card), 0, top + 110, {520, 84});
  // The handler is looked up at the moment of the tap because it does not exist yet:
  // BuildRateAndMoreGames creates it after this dialog. If the scene has none, the tap does
  // nothing.
  b.TextButton(games, b.ButtonFace(kGreen), "MORE GAMES", 28, On(m, [](MenuManager& mm) {
                 if (auto* handler = mm.device().FindObjectOfType<menu::MoreGamesHandler>())
                   handler->ShowMoreGames();
               }));
  m.settingsPanel = d.panel;
}

// Builds five separate dialogs: inviting and sharing, the offer of a video, the reward, the retry
// and the notice that no video is ready. Each sits in a block of its own, so the short names can
// be used again without one panel's parts slipping into another.
void BuildRewards(UiBuilder& b, GameObject& root, MenuManager& m) {
  // First, so the reward dialog an invitation or a share brings comes up above it.
  {
    UiBuilder::Dialog d = MakeDialog(b, root, "Invite Panel", "INVITE FRIENDS", {640, 750}, kBlue,
                                     On(m, [](MenuManager& mm) { mm.FacebookInviteCloseClicked(); }));
    struct Offer {
      const char* name;
      const char* title;
      const char* coins;
      const char* button;
      art::MenuGlyph glyph;
      Action action;
      // Where the row's XP label goes in the manager, so that its starting text of "30 XP" can be
      // overwritten later.
      engine::Ref<engine::Text>* xp;
    };
    const Offer offers[] = {
        {"Invite", "Invite friends", "+2000 coins a friend", "INVITE", art::MenuGlyph::kInvite,
         [](MenuManager& mm) { mm.InviteFacebookFriends(); }, &m.inviteXp},
        {"Share", "Share the game", "+500 coins", "SHARE", art::MenuGlyph::kShare,
         [](MenuManager& mm) { mm.ShareFacebook(); }, &m.facebookXp},
    };
    // The two rows start at 140 and 390 and are 230 high, so the second ends at 620. `top` is then
    // 640, and the hint placed 10 above that fills 630 to 710 of the card's 750.
    float top = 140;
    for (const Offer& offer : offers) {
      GameObject& row = UiBuilder::BelowTop(b.Node(offer.name, d.card), 0, top, {560, 230});
      RowWell(b, row);
      GameObject& glyph = b.Node("Icon", row);
      b.Rect(glyph).Set({0, 1}, {0, 1}, {0.5f, 0.5f}, {62, -62}, {76, 76});
      b.AddImage(glyph, b.Glyph(offer.glyph)).raycastTarget = false;
      GameObject& title = b.Node("Title", row);
      b.Rect(title).Set({0, 1}, {1, 1}, {0, 1}, {120, -24}, {-140, 44});
      b.Label(title, offer.title, {.size = 32, .anchor = TextAnchor::kMiddleLeft});
      GameObject& coins = b.Node("Coins", row);
      b.Rect(coins).Set({0, 1}, {1, 1}, {0, 1}, {120, -72}, {-140, 40});
      b.Label(coins, offer.coins,
              {.size = 28, .color = kGold, .anchor = TextAnchor::kMiddleLeft, .bold = false});
      GameObject& xp = b.Node("XP", row);
      b.Rect(xp).Set({0, 0}, {0, 0}, {0, 0}, {24, 26}, {200, 70});
      *offer.xp = b.Label(xp, "30 XP", {.size = 30, .color = kBody, .anchor = TextAnchor::kMiddleLeft});
      GameObject& send = b.Node("Send", row);
      b.Rect(send).Set({1, 0}, {1, 0}, {1, 0}, {-20, 20}, {220, 86});
      b.TextButton(send, b.ButtonFace(kBlue), offer.button, 32, On(m, offer.action));
      top += 250;
    }
    // Body returns the text, but the manager needs the object around it to show and hide the line.
    // It starts hidden.
    m.inviteLoginHint = b.Body(d.card, "Login Hint", "Log in from the settings to invite friends and share.",
                               top - 10, 80, 26)
                            .gameObject();
    m.inviteLoginHint->SetActive(false);
    m.invitePanel = d.panel;
  }
  {
    UiBuilder::Dialog d = MakeDialog(b, root, "Watch Ad Panel", "FREE COINS", {600, 620}, kGreen,
                                     On(m, [](MenuManager& mm) { mm.watchAdCloseClicked(); }));
    b.Decoration(d.card, "Icon", b.Glyph(art::MenuGlyph::kVideo), {-60, 120}, {120, 120});
    b.Decoration(d.card, "Coin", b.Coin(), {60, 120}, {110, 110});
    m.watchAddMessage = b.Body(d.card, "Message", "Watch a short video to get free coins.", 290, 100, 34);
    GameObject& xp = UiBuilder::BelowTop(b.Node("XP", d.card), 0, 396, {200, 56});
    AmountWell(b, xp);
    m.watchApXp = b.FillLabel(xp, "Amount", "20 XP", {.size = 30, .color = kGold});
    // The XP pill's label is its own text so the menu can write it.
    b.DialogButton(d.card, "Watch", "WATCH", kGreen, 0, 320,
                   On(m, [](MenuManager& mm) { mm.WatchVideoClicked(); }));
    m.watchAdPanel = d.panel;
  }
  {
    // Without a close control, the player leaves through OK, so rewardedDialogOkClicked runs
    // whenever this dialog is dismissed by a tap on it.
    UiBuilder::Dialog d = MakeDialog(b, root, "Reward Panel", "REWARD", {580, 540}, kOrange);
    b.Decoration(d.card, "Coin", b.Coin(), {0, 80}, {120, 120});
    m.rewardMessage = b.Body(d.card, "Message", "You have received coins.", 300, 90, 34);
    b.DialogButton(d.card, "OK", "OK", kGreen, 0, 260,
                   On(m, [](MenuManager& mm) { mm.rewardedDialogOkClicked(); }));
    m.adRewardedPanel = d.panel;
  }
  {
    // Offers no control but RETRY, so what happens next is decided in rewardedDialogRetryClicked.
    UiBuilder::Dialog d = MakeDialog(b, root, "Video Retry Panel", "VIDEO FAILED", {580, 500}, kRed);
    b.Body(d.card, "Message", "The video could not be loaded. Try loading another one.", 150, 150, 32);
    b.DialogButton(d.card, "Retry", "RETRY", kOrange, 0, 280,
                   On(m, [](MenuManager& mm) { mm.rewardedDialogRetryClicked(); }));
    m.adRewardedRetryPanel = d.panel;
  }
  {
    UiBuilder::Dialog d = MakeDialog(b, root, "No Video Panel", "NO VIDEO", {580, 500}, kSlate);
    b.Body(d.card, "Message", "No video is ready right now. Please try again later.", 150, 150, 32);
    b.DialogButton(d.card, "OK", "OK", kGreen, 0, 260,
                   On(m, [](MenuManager& mm) { mm.CloseRewardNotAvailable(); }));
    m.adRewardedNotAvailablePanel = d.panel;
  }
}

// Builds the level-up dialog. COLLECT is its sole control, so the bonus cannot be passed over by
// closing the card.
void BuildLevelUp(UiBuilder& b, GameObject& root, MenuManager& m) {
  UiBuilder::Dialog d = MakeDialog(b, root, "Level Up Panel", "LEVEL UP!", {580, 700}, kOrange);
  GameObject& star = UiBuilder::BelowTop(b.Node("Star", d.card), 0, 124, {230, 230});
  b.AddImage(star, b.LevelStar()).raycastTarget = false;
  GameObject& level = b.Node("Level", star);
  b.Rect(level).Stretch(0, 16, 0, 0);
  // The "2" is a starting text; the manager keeps the label to write the level that was reached.
  m.levelNumber = b.Label(level, "2", {.size = 80, .color = palette::kStarInk});
  b.Body(d.card, "Message", "You reached a new level!", 370, 50, 32);
  GameObject& bonus = UiBuilder::BelowTop(b.Node("Bonus", d.card), 0, 432, {240, 60});
  b.Decoration(bonus, "Coin", b.Coin(), {-70, 0}, {58, 58});
  GameObject& amount = b.Node("Amount", bonus);
  b.Rect(amount).Stretch(80, 0, 0, 0);
  // The amount comes from the manager's constant, so the text follows when the bonus is changed
  // there.
  b.Label(amount, "+" + std::to_string(MenuManager::LEVEL_UP_COINS),
          {.size = 40, .color = kGold, .anchor = TextAnchor::kMiddleLeft});
  b.DialogButton(d.card, "Collect", "COLLECT", kGreen, 0, 320,
                 On(m, [](MenuManager& mm) { mm.CollectLevelUpCoins(); }));
  m.levelUpPanel = d.panel;
}

// Builds the notices that may have to cover whatever else is open, which is why BuildMenuScreen
// calls this after the other builders.
void BuildAlerts(UiBuilder& b, GameObject& root, MenuManager& m) {
  {
    UiBuilder::Dialog d = MakeDialog(b, root, "No Coins Panel", "NOT ENOUGH COINS", {600, 520}, kRed);
    b.Decoration(d.card, "Coin", b.Coin(), {0, 80}, {120, 120});
    m.noCoinsDetail = b.Body(d.card, "Detail", "You need more coins.", 290, 80, 34);
    b.DialogButton(d.card, "OK", "OK", kGreen, 0, 260,
                   On(m, [](MenuManager& mm) { mm.closeNoCoinsAlert(); }));
    m.noCoinsPanel = d.panel;
  }
  {
    // There is no close control, so the card offers UPDATE as its one choice. The manager keeps
    // the message label and, in forceUpdateMessage, the text BuildMenuScreen gave it.
    UiBuilder::Dialog d = MakeDialog(b, root, "Update Panel", "UPDATE", {600, 580}, kBlue);
    b.Decoration(d.card, "Icon", b.Glyph(art::MenuGlyph::kUpdate), {0, 110}, {110, 110});
    m.forceUpdateText = b.Body(d.card, "Message", "", 260, 150, 32);
    b.DialogButton(d.card, "Update", "UPDATE", kGreen, 0, 320,
                   On(m, [](MenuManager& mm) { mm.UpdateApp(); }));
    m.forceUpdatePanel = d.panel;
  }
  {
    // Last, so it shows over everything, the update panel included.
    UiBuilder::Dialog d = MakeDialog(b, root, "Quit Panel", "QUIT", {580, 460}, kRed);
    b.Body(d.card, "Message", "Do you really want to quit the game?", 140, 110, 34);
    b.DialogButton(d.card, "Yes", "YES", kRed, -130, 220, On(m, [](MenuManager& mm) { mm.QuitGame(); }));
    b.DialogButton(d.card, "No", "NO", kGreen, 130, 220, On(m, [](MenuManager& mm) { mm.CancelQuit(); }));
    m.quitPanel = d.panel;
  }
}

}  // namespace

// The rate-us prompt after a won match, and the panel of the maker's other games with its handler.
void BuildRateAndMoreGames(UiBuilder& b, GameObject& root, MenuManager& m) {
  {
    UiBuilder::Dialog d = MakeDialog(b, root, "Rate Us Panel", "RATE US", {600, 620}, kOrange);
    // Five stars at steps of 100 run from -200 to 200 around the card's centre. They share one
    // picture key, since the same image serves for them all; the node names count from 1.
    for (int i = 0; i < 5; ++i) {
      b.Decoration(d.card, "Star " + std::to_string(i + 1),
                   b.Picture("menu.rate.star", [] { return art::LevelStar(96); }),
                   {-200.0f + 100.0f * i, 150}, {84, 84});
    }
    b.Body(d.card, "Message", "Enjoying Brevanta? Rate it on the store and tell us what you think!", 250, 130,
           32);
    b.DialogButton(d.card, "Rate", "RATE NOW", kGreen, 140, 264,
                   On(m, [](MenuManager& mm) { mm.RateUsClicked(); }));
    b.DialogButton(d.card, "Later", "LATER", kSlate, -140, 264,
                   On(m, [](MenuManager& mm) { mm.RateUsLaterClicked(); }));
    m.rateUsPanel = d.panel;
    // The prompt's panel is known to two owners: the manager, whose methods answer the buttons,
    // and this helper, which has its own object outside the canvas. Both must refer to the same
    // panel.
    auto& helper = b.device().CreateGameObject("RateUsHelper").AddComponent<menu::RateUsHelper>();
    helper.rateUsPanel = d.panel;
  }
  auto& games = b.device().CreateGameObject("MoreGamesHandler").AddComponent<menu::MoreGamesHandler>();
  // Copies the manager's reference to the canvas animator, so BuildMenuScreen has to set `anim`
  // before it calls this function. Set later, the handler would keep the earlier, unset reference.
  games.anim = m.anim;
  // The card is sized from the handler's list, so the list must be filled by the time AddComponent
  // returns. Three games give 180 + 600 = 780: the last row ends at 140 + 400 + 180 = 720, which
  // leaves 60 below it. An empty list gives a card of 180 with no rows.
  UiBuilder::Dialog d = MakeDialog(
      b, root, "More Games Panel", "MORE GAMES", {640, 180 + 200 * static_cast<float>(games.games.size())},
      kGreen, UiBuilder::Calls(games, [](menu::MoreGamesHandler& h) { h.GoBackToMenu(); }));
  float top = 140;
  for (std::size_t i = 0; i < games.games.size(); ++i) {
    const menu::PromotedGame& game = games.games[i];
    GameObject& row =
        UiBuilder::BelowTop(b.Node("Game " + std::to_string(i + 1), d.card), 0, top, {560, 180});
    RowWell(b, row);
    GameObject& title = b.Node("Name", row);
    b.Rect(title).Set({0, 1}, {1, 1}, {0, 1}, {28, -24}, {-56, 48});
    b.Label(title, game.name, {.size = 32, .anchor = TextAnchor::kMiddleLeft});
    GameObject& tagline = b.Node("Tagline", row);
    // Narrower than the name above because the GET button reaches up beside it. In a row of 560
    // the tagline runs from 28 to 338 and the button starts at 560 - 20 - 200 = 340.
    b.Rect(tagline).Set({0, 1}, {1, 1}, {0, 1}, {28, -76}, {-250, 40});
    b.Label(tagline, game.tagline,
            {.size = 26, .color = kBody, .anchor = TextAnchor::kMiddleLeft, .bold = false});
    GameObject& get = b.Node("Get", row);
    b.Rect(get).Set({1, 0}, {1, 0}, {1, 0}, {-20, 20}, {200, 80});
    // The callback holds its own `id`, since the loop's reference to the game is gone by the time
    // of a tap. It is bound to the handler and not to the manager, so On does not fit here.
    b.TextButton(get, b.ButtonFace(kGreen), "GET", 30,
                 UiBuilder::Calls(games, [id = game.androidPackageId](menu::MoreGamesHandler& h) {
                   h.OpenPlayStoreGame(id);
                 }));
    top += 200;
  }
  games.panel = d.panel;
}

// Builds the whole screen under one canvas. It has to run before BuildMenu looks up the level
// labels, because the nodes they are found on are made here.
void BuildMenuScreen(engine::Device& device) {
  UiBuilder b(device);
  // The manager comes first because the builders both bind taps to it and store their nodes in its
  // fields.
  auto& manager = device.CreateGameObject(std::string(menu_screen::kManager)).AddComponent<MenuManager>();
  manager.forceUpdateMessage = std::string(menu_screen::kForceUpdateMessage);

  GameObject& root = device.CreateGameObject(std::string(menu_screen::kRoot));
  root.AddComponent<engine::Canvas>();
  root.AddComponent<engine::CanvasGroup>();
  // The animator sits on the same object as the CanvasGroup, so the fade acts on the whole screen
  // at once and not on single panels.
  manager.anim = root.AddComponent<engine::Animator>(FadeController());

  BuildBackground(b, root);

  // The main screen and the player strip come before the dialogs, so that an open dialog covers
  // them.
  BuildMainScreen(b, root, manager);
  BuildPlayerPanel(b, root, manager);
  BuildCitySelection(b, root, manager);
  BuildStorePanel(b, root, manager);
  BuildLeaderboardPanel(b, root, manager);
  BuildSettings(b, root, manager);
  BuildPrivateMatch(b, root, manager);
  BuildRoomCode(b, root, manager);
  BuildRewards(b, root, manager);
  BuildLevelUp(b, root, manager);
  // Comes after the settings, so the panel of other games opens above the settings dialog whose
  // button leads to it.
  BuildRateAndMoreGames(b, root, manager);
  // Must stay the last builder that adds to the root, or the quit question and the update notice
  // could end up behind another panel.
  BuildAlerts(b, root, manager);
  device.CreateGameObject("ShareManager").AddComponent<core::ShareManager>().subject = "Brevanta";
}

}  // namespace scenes
