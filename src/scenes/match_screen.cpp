#include "scenes/match_screen.h"

#include <functional>
#include <memory>
#include <string>

#include "match/game_over_animator.h"
#include "match/match_quit_dialog.h"
#include "match/network_room_manager.h"
#include "match/soccer_game_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/avatar_art.h"
#include "scenes/art/match_art.h"
#include "scenes/art/menu_art.h"
#include "scenes/curtain_animator.h"
#include "scenes/match_extras_screen.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Sprite;
using engine::TextAnchor;
using palette::kBody;
using palette::kGold;

// The top bar fills the band above the far board (about 152 of the canvas's 1280 units on a 9:16 screen),
// so it never hides the far goal mouth or the discs in front of it: a row with the avatars in their turn
// clocks, the badges and the score, and a row with the names under it.
constexpr float kBarHeight = 156;
constexpr float kTopAvatarSize = 88;
constexpr float kClockSize = 112;  // the ring's hole (0.8 of it) just takes the avatar
constexpr float kRowY = -62;       // the first row's centre, from the top
constexpr float kNameRowY = -120;  // the names' top edge, from the top
constexpr float kSideMargin = 14;
// The avatars in the top bar, and where they glide to at game over (anchored at the screen's top centre).
constexpr glm::vec2 kLeftAvatarAt{-360 + kSideMargin + kClockSize / 2, kRowY};
constexpr glm::vec2 kRightAvatarAt{360 - kSideMargin - kClockSize / 2, kRowY};
// The game-over card, anchored at the screen's top centre like the avatars that glide onto it, so the two
// line up on any screen at least as tall as 9:16.
constexpr float kCardY = -660;
constexpr glm::vec2 kCardSize{620, 840};
constexpr float kCardColumn = 150;  // the winner's column to the left, the loser's to the right
constexpr glm::vec2 kWinnerAt{-kCardColumn, kCardY + 130};
constexpr glm::vec2 kLoserAt{kCardColumn, kCardY + 130};

// A button of the match's screen: its face of `colour`, `at` from the parent's centre.
engine::Button& Button(UiBuilder& b, GameObject& parent, std::string name, std::string caption, glm::vec2 at,
                       art::Color colour, std::function<void()> onClick) {
  GameObject& object = UiBuilder::Centre(b.Node(std::move(name), parent), at, {280, 96});
  return b.TextButton(object, b.ButtonFace(colour), std::move(caption), 34, std::move(onClick));
}

// A player's name: shown at `size`, smaller when a long one would not fit its rectangle, but no smaller
// than 14 pixels on a 450-wide phone.
TextStyle NameStyle(int size, TextAnchor anchor) {
  return {.size = size, .color = palette::kBody, .anchor = anchor, .shrinkTo = 23};
}

std::shared_ptr<engine::AnimatorController> ShowController(const std::string& target) {
  auto shown = std::make_shared<engine::AnimationClip>();
  shown->name = "Shown";
  shown->tweens.push_back(engine::Tween::Active(target, true));
  shown->tweens.push_back(
      engine::Tween::Scale(target, glm::vec3(0.85f), glm::vec3(1.0f), 0.25f, 0.0f, engine::Ease::kOutBack));
  auto hidden = std::make_shared<engine::AnimationClip>();
  hidden->name = "Hidden";
  hidden->tweens.push_back(engine::Tween::Active(target, false));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddBool("show");
  controller->AddState("Hidden", hidden);
  controller->AddState("Shown", shown);
  using Mode = engine::AnimatorCondition::Mode;
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Shown",
                            {{"show", Mode::kIf}});
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Hidden",
                            {{"show", Mode::kIfNot}});
  return controller;
}

std::shared_ptr<engine::AnimatorController> GoalController(const std::string& target) {
  auto goal = std::make_shared<engine::AnimationClip>();
  goal->name = "Goal";
  goal->tweens.push_back(engine::Tween::Active(target, true));
  goal->tweens.push_back(
      engine::Tween::Scale(target, glm::vec3(0.3f), glm::vec3(1.0f), 0.35f, 0.0f, engine::Ease::kOutBack));
  goal->tweens.push_back(engine::Tween::Active(target, false, 1.8f));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddTrigger("foul");
  controller->AddState("Idle");
  controller->AddState("Goal", goal);
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Goal", {{"foul"}});
  controller->AddTransition("Goal", "Idle", {}, /*hasExitTime=*/true);
  return controller;
}

std::shared_ptr<engine::AnimatorController> SpinController(const std::string& target) {
  auto spin = std::make_shared<engine::AnimationClip>();
  spin->name = "Spin";
  spin->loop = true;
  spin->tweens.push_back(engine::Tween::Rotation(target, glm::vec3(0.0f), glm::vec3(0, 0, -360), 1.2f));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddState("Spin", spin);
  return controller;
}

// One side's avatar: frame, picture, an overlay ring, the game-over name and the winner tag.
struct Avatar {
  match::GameOverAnimator* animator = nullptr;
  RectTransform* mask = nullptr;
  RectTransform* image = nullptr;
  RectTransform* profile = nullptr;
  RectTransform* overlay = nullptr;
  engine::Image* picture = nullptr;
  engine::Text* name = nullptr;
};

Avatar BuildAvatar(UiBuilder& b, GameObject& root, const char* name, glm::vec2 at) {
  Avatar avatar;
  GameObject& object = UiBuilder::FromTop(b.Node(name, root), at, {kTopAvatarSize, kTopAvatarSize});
  avatar.animator = &object.AddComponent<match::GameOverAnimator>();
  avatar.animator->winPosition = kWinnerAt;
  avatar.animator->looserPosition = kLoserAt;
  avatar.profile = &UiBuilder::Rect(object);

  GameObject& mask = UiBuilder::Centre(b.Node("Frame", object), {0, 0}, {kTopAvatarSize, kTopAvatarSize});
  b.AddImage(mask, b.AvatarFrame()).raycastTarget = false;
  avatar.mask = &UiBuilder::Rect(mask);
  GameObject& picture =
      UiBuilder::Centre(b.Node("Picture", object), {0, 0}, {kTopAvatarSize, kTopAvatarSize});
  avatar.picture = &b.AddImage(picture, Sprite());
  avatar.picture->raycastTarget = false;
  avatar.picture->preserveAspect = true;
  avatar.image = &UiBuilder::Rect(picture);
  GameObject& overlay =
      UiBuilder::Centre(b.Node("Overlay", object), {0, 0}, {kTopAvatarSize, kTopAvatarSize});
  avatar.overlay = &UiBuilder::Rect(overlay);

  // Shown at game over, below the avatar (by then 150 across), which carries it wherever it glides.
  GameObject& label = UiBuilder::Centre(b.Node("Name", object), {0, -105}, {2 * kCardColumn - 30, 48});
  avatar.name = &b.Label(label, "", NameStyle(30, TextAnchor::kMiddleCenter));
  label.SetActive(false);
  GameObject& tag = UiBuilder::Centre(b.Node("Winner Tag", object), {0, 112}, {220, 56});
  b.AddImage(tag, b.ButtonFace(palette::kAmber));
  b.FillLabel(tag, "Label", "WINNER", {.size = 30});
  tag.SetActive(false);
  avatar.animator->winnerTag = tag;
  return avatar;
}

void BuildTopBar(UiBuilder& b, GameObject& root, match::SoccerGameManager& c) {
  GameObject& bar = b.Node("Top Bar", root);
  UiBuilder::Rect(bar).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kBarHeight});
  b.AddImage(bar, Sprite(), palette::kTopBar).raycastTarget = false;

  const Sprite ring = b.Picture("match.clock", [] { return art::ClockRing(256); });
  const auto clock = [&](const char* name, float x, Color tint) -> engine::Image& {
    GameObject& object = UiBuilder::FromTop(b.Node(name, bar), {x, kRowY}, {kClockSize, kClockSize});
    engine::Image& image = b.AddImage(object, ring, tint);
    image.type = engine::Image::Type::kFilled;
    image.fillMethod = engine::Image::FillMethod::kRadial360;
    image.fillOrigin = engine::Image::FillOrigin::kTop;
    image.raycastTarget = false;
    return image;
  };
  c.views.playerLoader = clock("Player Clock", kLeftAvatarAt.x, palette::kOwnClock);
  c.views.opponentLoader = clock("Opponent Clock", kRightAvatarAt.x, palette::kOpponentClock);

  // The scores close up to the dash from either side, so two digits grow outwards.
  GameObject& left = UiBuilder::FromTop(b.Node("Left Score", bar), {-100, kRowY}, {140, 100});
  c.views.leftScoreView =
      b.Label(left, "0", {.size = 72, .color = kGold, .anchor = TextAnchor::kMiddleRight});
  GameObject& dash = UiBuilder::FromTop(b.Node("Dash", bar), {0, kRowY}, {60, 100});
  b.Label(dash, "-", {.size = 60, .color = kBody});
  GameObject& right = UiBuilder::FromTop(b.Node("Right Score", bar), {100, kRowY}, {140, 100});
  c.views.rightScoreView =
      b.Label(right, "0", {.size = 72, .color = kGold, .anchor = TextAnchor::kMiddleLeft});

  // Each name starts under its avatar's outer edge and may run towards the middle, under the score.
  constexpr glm::vec2 kNameSize{360 - kSideMargin - 16, 32};
  GameObject& playerName = b.Node("Player Name", bar);
  UiBuilder::Rect(playerName).Set({0, 1}, {0, 1}, {0, 1}, {kSideMargin, kNameRowY}, kNameSize);
  c.views.playerNameView = b.Label(playerName, "", NameStyle(26, TextAnchor::kMiddleLeft));
  GameObject& opponentName = b.Node("Opponent Name", bar);
  UiBuilder::Rect(opponentName).Set({1, 1}, {1, 1}, {1, 1}, {-kSideMargin, kNameRowY}, kNameSize);
  c.views.opponentNameView = b.Label(opponentName, "", NameStyle(26, TextAnchor::kMiddleRight));

  // The badges: each side's striker design, beside its clock on the inner side; shown once the match
  // begins.
  constexpr float kBadgeSize = 48;
  constexpr float kBadgeOffset = kClockSize / 2 + 8 + kBadgeSize / 2;
  const auto badge = [&](const char* name, float x) -> engine::Image& {
    GameObject& object = UiBuilder::FromTop(b.Node(name, bar), {x, kRowY}, {kBadgeSize, kBadgeSize});
    engine::Image& image = b.AddImage(object, Sprite());
    image.preserveAspect = true;
    image.raycastTarget = false;
    object.SetActive(false);
    return image;
  };
  c.views.playerCoin = badge("Player Badge", kLeftAvatarAt.x + kBadgeOffset);
  c.views.opponentCoin = badge("Opponent Badge", kRightAvatarAt.x - kBadgeOffset);
}

void BuildBanners(UiBuilder& b, GameObject& root, match::SoccerGameManager& c) {
  GameObject& waiting = UiBuilder::Full(b.Node("Waiting Banner", root));
  // In the band below the near board, clear of the pitch, above the row of the match's controls.
  GameObject& panel = b.Node("Panel", waiting);
  UiBuilder::Rect(panel).Set({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 92 + BannerLift(b.device())}, {640, 72});
  b.AddImage(panel, b.Panel());
  c.views.dealMessage = b.FillLabel(panel, "Text", std::string(match::SoccerGameManager::WAITING_MESSAGE),
                                    {.size = 26, .color = kBody});
  panel.SetActive(false);
  c.views.dealAnimator = waiting.AddComponent<engine::Animator>(ShowController("Panel"));

  GameObject& goal = UiBuilder::Full(b.Node("Goal Banner", root));
  GameObject& goalPanel = UiBuilder::Centre(b.Node("Panel", goal), {0, 120}, {520, 170});
  b.AddImage(goalPanel, b.ButtonFace(palette::kAmber));
  b.FillLabel(goalPanel, "Label", "GOAL!", {.size = 96});
  goalPanel.SetActive(false);
  c.views.foulAnimator = goal.AddComponent<engine::Animator>(GoalController("Panel"));
}

// The game-over curtain: the card fades in over the pitch, then its relay tells the controller that it has
// closed.
std::shared_ptr<engine::AnimatorController> CurtainController() {
  auto curtain = std::make_shared<engine::AnimationClip>();
  curtain->name = "Curtain";
  curtain->tweens.push_back(engine::Tween::Alpha("", 0.0f, 1.0f, 0.6f));
  curtain->onEnd = [](GameObject& panel) {
    if (auto* relay = panel.GetComponent<CurtainAnimator>()) relay->CurtainClosed();
  };
  auto animator = std::make_shared<engine::AnimatorController>();
  animator->AddState("Curtain", curtain);
  return animator;
}

void BuildGameOver(UiBuilder& b, GameObject& root, match::SoccerGameManager& c) {
  GameObject& panel = b.Shade(root, "Game Over Panel");
  // A lighter shade than the dialogs', so the confetti over the pitch shows around the card.
  panel.GetComponent<engine::Image>()->color = palette::kShade.WithAlpha(0.55f);
  GameObject& card = UiBuilder::FromTop(b.Node("Card", panel), {0, kCardY}, kCardSize);
  b.AddImage(card, b.Panel()).raycastTarget = false;
  // The title says how the match went for this player. The winner's avatar (its tag above it, its name
  // below) heads the left column, the loser's the right; the big scores sit under the names, then the
  // note, the coins line with the double-coins offer, and HOME.
  GameObject& winner =
      UiBuilder::FromTop(b.Node("Winner Score", panel), {-kCardColumn, kCardY - 85}, {240, 130});
  c.views.winnerGameOverScore = b.Label(winner, "0", {.size = 96, .color = kGold});
  GameObject& loser =
      UiBuilder::FromTop(b.Node("Loser Score", panel), {kCardColumn, kCardY - 85}, {240, 130});
  c.views.loserGameOverScore = b.Label(loser, "0", {.size = 96, .color = kBody});
  BuildEndExtras(b, card, panel, c, kCardY);
  // Placed from the top, as everything on the card.
  GameObject& home = UiBuilder::FromTop(b.Node("Home", panel), {0, kCardY - 350}, {300, 96});
  b.TextButton(home, b.ButtonFace(palette::kGreen), "HOME", 34,
               UiBuilder::Calls(c, [](match::SoccerGameManager& m) { m.OnHomeClicked(); }));
  panel.AddComponent<engine::CanvasGroup>();
  panel.AddComponent<CurtainAnimator>().manager = c;
  panel.AddComponent<engine::Animator>(CurtainController());
  panel.SetActive(false);
  c.views.gameOverPanel = panel;
}

void BuildAvatars(UiBuilder& b, GameObject& root, match::SoccerGameManager& c) {
  const Avatar left = BuildAvatar(b, root, "Left Avatar", kLeftAvatarAt);
  const Avatar right = BuildAvatar(b, root, "Right Avatar", kRightAvatarAt);
  c.views.leftAvatar = left.animator;
  c.views.rightAvatar = right.animator;
  c.views.leftMask = left.mask;
  c.views.leftImage = left.image;
  c.views.leftProfileImage = left.profile;
  c.views.rightProfileImage = right.profile;
  c.views.rightMask = right.mask;
  c.views.rightImage = right.image;
  c.views.rightleftOverlay = right.overlay;
  c.views.playerImageView = left.picture;
  c.views.opponentImageView = right.picture;
  right.picture->gameObject().SetActive(false);  // until the opponent is known
  c.views.playerNameGameOverView = left.name;
  c.views.opponentNameGameOverView = right.name;
}

void BuildSearching(UiBuilder& b, GameObject& root, match::SoccerGameManager& c,
                    match::NetworkRoomManager& r) {
  GameObject& panel = b.Shade(root, "Searching Panel");
  GameObject& spinner = UiBuilder::Centre(b.Node("Spinner", panel), {0, 120}, {180, 180});
  b.AddImage(spinner, b.Picture("match.spinner", [] { return art::Spinner(256); }), kGold).raycastTarget =
      false;
  r.playerSearchingAnim = panel.AddComponent<engine::Animator>(SpinController("Spinner"));
  r.searchingText = b.TextAt(panel, "Status", std::string(match_screen::kSearchingMessage), {0, -40},
                             {640, 60}, {.size = 34, .color = kBody});
  c.views.searchingStake =
      b.TextAt(panel, "Stake", "", {0, -100}, {640, 50}, {.size = 30, .color = kGold, .bold = false});
  // Above the private code panel, which covers the lower part of this screen for a room's creator.
  engine::Button& offline =
      Button(b, panel, "Play Offline", "PLAY OFFLINE", {150, -190}, palette::kBlue,
             UiBuilder::Calls(r, [](match::NetworkRoomManager& m) { m.PlayOffline(); }));
  // The way out while waiting: the quit dialog, as the back key opens it.
  match::MatchQuitDialog* dialog = c.gameObject().GetComponent<match::MatchQuitDialog>();
  if (!dialog) dialog = &c.gameObject().AddComponent<match::MatchQuitDialog>();
  Button(b, panel, "Quit", "QUIT", {-150, -190}, palette::kRed,
         UiBuilder::Calls(*dialog, [](match::MatchQuitDialog& q) { q.ShowQuitDialog(); }));
  r.playOffline = offline.gameObject();
  c.views.searchingPanel = panel;
}

void BuildRoomPanels(UiBuilder& b, GameObject& root, match::SoccerGameManager& c,
                     match::NetworkRoomManager& r) {
  const auto home = [&] {
    return UiBuilder::Calls(c, [](match::SoccerGameManager& m) { m.OnHomeClicked(); });
  };

  // The code panel sits over the searching screen's lower half: the creator keeps seeing the search.
  GameObject& code = b.Node("Room Code Panel", root);
  UiBuilder::Rect(code).Set({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 90}, {600, 300});
  b.AddImage(code, b.Panel());
  b.TextAt(code, "Hint", "Give your friend this code", {0, 80}, {560, 50},
           {.size = 30, .color = kBody, .bold = false});
  r.matchcode = b.TextAt(code, "Code", "", {0, -10}, {560, 120}, {.size = 96, .color = kGold});
  c.views.codeStake =
      b.TextAt(code, "Stake", "", {0, -100}, {560, 44}, {.size = 28, .color = kBody, .bold = false});
  code.SetActive(false);
  r.shareRoomIdPanel = code;

  // The dialogs' texts and buttons lie on the shade, over the card in its middle.
  GameObject& failed = b.MakeDialog(root, "Join Failed Panel", {600, 420}).panel;
  b.TextAt(failed, "Message", "Could not join the room.\nCheck the code and try again.", {0, 70}, {540, 140},
           {.size = 32, .color = kBody});
  Button(b, failed, "Home", "HOME", {0, -110}, palette::kGreen, home());
  r.roomJoinFailedPanel = failed;

  // Below the disconnect panel: a lost connection is the newer news and takes this panel's place.
  GameObject& full = b.MakeDialog(root, "Service Full Panel", {600, 600}).panel;
  b.TextAt(full, "Title", "Service Full", {0, 205}, {540, 70}, {.size = 48, .color = kGold});
  // Left to wrap: three or four lines on any width of phone.
  b.TextAt(full, "Message", std::string(match_screen::kServiceFullText), {0, 70}, {540, 180},
           {.size = 30, .color = kBody, .bold = false});
  Button(b, full, "Try Again", "TRY AGAIN", {0, -100}, palette::kBlue,
         UiBuilder::Calls(r, [](match::NetworkRoomManager& m) { m.TryAgain(); }));
  Button(b, full, "Home", "HOME", {0, -220}, palette::kGreen,
         UiBuilder::Calls(r, [](match::NetworkRoomManager& m) { m.GoHome(); }));
  r.serviceFullPanel = full;

  GameObject& lost = b.MakeDialog(root, "Disconnected Panel", {600, 520}).panel;
  b.TextAt(lost, "Title", "Disconnected", {0, 170}, {540, 70}, {.size = 48, .color = kGold});
  r.errorText = b.TextAt(lost, "Error", "", {0, 90}, {540, 50}, {.size = 30, .color = kBody, .bold = false});
  Button(b, lost, "Reconnect", "RECONNECT", {0, -30}, palette::kBlue,
         UiBuilder::Calls(r, [](match::NetworkRoomManager& m) { m.Reconnect(); }));
  Button(b, lost, "Home", "HOME", {0, -150}, palette::kGreen, home());
  r.disconnectedPanel = lost;
}

// The notice that the opponent has left. It stays up once shown, so it lies below the game-over card and
// the dialogs, which cover it whole when they follow it (it is smaller than their cards).
void BuildOpponentLeft(UiBuilder& b, GameObject& root, match::NetworkRoomManager& r) {
  GameObject& left = UiBuilder::Centre(b.Node("Opponent Left", root), {0, 0}, {500, 140});
  b.AddImage(left, b.Panel());
  GameObject& text = b.Node("Text", left);
  UiBuilder::Rect(text).Stretch(30, 10, 30, 10);
  b.Label(text, "Your opponent has left the match.", {.size = 30, .color = kBody});
  left.SetActive(false);
  r.disconnect = left;
}

// World-space effects: confetti over the pitch at game over, and rain.
void BuildEffects(engine::Device& device, match::SoccerGameManager& c) {
  GameObject& confetti = device.CreateGameObject(std::string(match_screen::kGameOverParticles));
  confetti.transform().SetPosition({0, 6, 0});
  auto& burst = confetti.AddComponent<engine::ParticleSystem>();
  burst.looping = true;
  burst.duration = 2.0f;
  burst.rateOverTime = 60;
  burst.startLifetime = 2.5f;
  burst.startSpeedMin = 2;
  burst.startSpeedMax = 5;
  burst.startSizeMin = 0.12f;
  burst.startSizeMax = 0.22f;
  burst.aspectRatio = 0.5f;
  burst.spreadAngle = 70;
  burst.gravity = {0, -3, 0};
  burst.shapeSize = {8, 0, 12};
  burst.spinMin = -360;
  burst.spinMax = 360;
  burst.startColors = {Color(1, 0.82f, 0.25f), Color(0.3f, 0.8f, 1), Color(1, 0.4f, 0.5f),
                       Color(0.5f, 1, 0.5f)};
  confetti.SetActive(false);
  c.views.gameOverParticle = confetti;

  GameObject& rain = device.CreateGameObject(std::string(match_screen::kRain));
  rain.transform().SetPosition({0, 10, 0});
  auto& drops = rain.AddComponent<engine::ParticleSystem>();
  drops.looping = true;
  drops.rateOverTime = 120;
  drops.startLifetime = 1.2f;
  drops.startSpeedMin = 6;
  drops.startSpeedMax = 8;
  drops.direction = {0, -1, 0};
  drops.spreadAngle = 4;
  drops.shapeSize = {12, 0, 18};
  drops.startSizeMin = 0.03f;
  drops.startSizeMax = 0.05f;
  drops.aspectRatio = 6;
  drops.startColors = {Color(0.75f, 0.85f, 1.0f, 0.6f)};
  rain.SetActive(false);
  c.views.rainParticle = rain;
}

}  // namespace

void BuildMatchScreen(engine::Device& device, match::SoccerGameManager& controller,
                      match::NetworkRoomManager& rooms) {
  UiBuilder b(device);
  GameObject& root = device.CreateGameObject(std::string(match_screen::kRoot));
  root.AddComponent<engine::Canvas>();

  for (int i = 0; i < art::AvatarCount(); ++i) {
    controller.views.avatars.push_back(b.Avatar(i));
  }
  // Later siblings draw over earlier ones: the avatars glide over the game-over panel, and the searching
  // screen and the dialogs cover everything.
  BuildTopBar(b, root, controller);
  BuildMatchControls(b, root, controller);
  BuildBanners(b, root, controller);
  BuildOpponentLeft(b, root, rooms);
  BuildChatPanel(b, root, controller);
  BuildGameOver(b, root, controller);
  BuildAvatars(b, root, controller);
  BuildSearching(b, root, controller, rooms);
  BuildRoomPanels(b, root, controller, rooms);
  BuildMatchDialogs(b, root, controller);
  BuildEffects(device, controller);
  BuildFreezeFields(device, controller);
}

}  // namespace scenes
