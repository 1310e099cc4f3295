#include "scenes/carrom_screen.h"

#include <functional>
#include <memory>
#include <string>

#include "carrom/offline_game_manager.h"
#include "platform/ads.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/carrom_art.h"
#include "scenes/art/match_art.h"
#include "scenes/art/menu_art.h"
#include "scenes/art_cache.h"
#include "scenes/carrom_tuning.h"
#include "scenes/confetti.h"
#include "scenes/curtain_animator.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using carrom::OfflineGameManager;
using engine::Color;
using engine::GameObject;
using engine::Sprite;
using engine::TextAnchor;
using B = UiBuilder;

// The bar fills the band above the top slider (about 190 of the canvas's 1280 units on a 9:16 screen).
constexpr float kRowY = -64;
constexpr float kClockSize = 112;
constexpr float kAvatarSize = 88;
// Measured from the screen's middle to the clock's centre. Half of the 720-unit width is 360; less
// a margin of 14 and half a clock (56) this gives 290, so a ring spans 234 to 346.
constexpr float kClockX = 360 - 14 - kClockSize / 2;
// A badge spans 154 to 206, clear of the score box that ends at 117 and the clock ring that starts
// at 234.
constexpr float kBadgeX = 180;
constexpr float kBadgeSize = 52;
constexpr float kTokenY = -138;  // where a pocketed queen's token rests, under the badge
constexpr float kQueenTextY = -140;
// The game-over card, anchored at the screen's top centre like the avatars that glide onto it.
constexpr float kCardY = -640;
constexpr glm::vec2 kCardSize{620, 700};
// 110 above the card's centre, so y is -530, in columns 150 to either side of the middle.
constexpr glm::vec2 kWinnerAt{-150, kCardY + 110};
constexpr glm::vec2 kLoserAt{150, kCardY + 110};

// The game-over curtain: the card drops in, then its relay tells the controller that it has closed.
std::shared_ptr<engine::AnimatorController> CurtainController() {
  auto curtain = std::make_shared<engine::AnimationClip>();
  curtain->name = "Curtain";
  curtain->tweens.push_back(engine::Tween::AnchoredPosition(
      "Card", glm::vec2(0, kCardY + 700), glm::vec2(0, kCardY), 0.7f, 0.0f, engine::Ease::kOutBack));
  curtain->onEnd = [](GameObject& panel) {
    if (auto* relay = panel.GetComponent<CurtainAnimator>()) relay->CurtainClosed();
  };
  auto animator = std::make_shared<engine::AnimatorController>();
  animator->AddState("Curtain", curtain);
  return animator;
}

// An avatar's game-over moves: the winner glides to the card's left column, grows and shows its tag; the
// loser glides to the right column.
std::shared_ptr<engine::AnimatorController> AvatarController() {
  auto winner = std::make_shared<engine::AnimationClip>();
  winner->name = "Winner";
  // An empty target is the avatar itself, and a missing start value lets the tween set out from
  // wherever the avatar is. The same clip can therefore serve the left and the right avatar.
  winner->tweens.push_back(engine::Tween::AnchoredPosition("", std::nullopt, kWinnerAt, 0.8f));
  winner->tweens.push_back(engine::Tween::Scale("", std::nullopt, glm::vec3(1.6f), 0.8f));
  // Delayed by the 0.8 seconds of the glide, so the tag appears when the avatar has arrived.
  winner->tweens.push_back(engine::Tween::Active("Winner Tag", true, 0.8f));
  auto looser = std::make_shared<engine::AnimationClip>();
  looser->name = "Looser";
  looser->tweens.push_back(engine::Tween::AnchoredPosition("", std::nullopt, kLoserAt, 0.8f));
  looser->tweens.push_back(engine::Tween::Scale("", std::nullopt, glm::vec3(1.3f), 0.8f));
  auto controller = std::make_shared<engine::AnimatorController>();
  // Whoever fires these triggers must use exactly these strings. Neither end state leads back to
  // Idle, so the avatar keeps its place and scale: 88 units become about 141 for the winner and
  // 114 for the loser.
  controller->AddTrigger("winner");
  controller->AddTrigger("looser");
  controller->AddState("Idle");
  controller->AddState("Winner", winner);
  controller->AddState("Looser", looser);
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Winner", {{"winner"}});
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Looser", {{"looser"}});
  return controller;
}

// Hangs the avatar under the canvas root rather than in the bar, so that it can be drawn over the
// game-over card. The bar starts at the root's top edge, so the clock's x and kRowY put the
// 88-unit frame in the middle of the 112-unit ring.
engine::Animator& BuildAvatar(B& b, GameObject& root, const char* name, float x, int picture) {
  GameObject& object = B::FromTop(b.Node(name, root), {x, kRowY}, {kAvatarSize, kAvatarSize});
  b.Decoration(object, "Frame", b.AvatarFrame(), {0, 0}, {kAvatarSize, kAvatarSize});
  b.Decoration(object, "Picture", b.Avatar(picture), {0, 0}, {kAvatarSize * 0.86f, kAvatarSize * 0.86f});
  GameObject& tag = B::Centre(b.Node("Winner Tag", object), {0, 62}, {130, 36});
  b.AddImage(tag, b.ButtonFace(palette::kAmber)).raycastTarget = false;
  b.FillLabel(tag, "Label", "WINNER", {.size = 20});
  tag.SetActive(false);
  return object.AddComponent<engine::Animator>(AvatarController());
}

void BuildTopBar(B& b, GameObject& root, OfflineGameManager& c) {
  GameObject& bar = b.Node("Top Bar", root);
  B::Rect(bar).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 190});

  const Sprite ring = b.Picture("match.clock", [] { return art::ClockRing(256); });
  const auto clock = [&](const char* name, float x, Color tint) -> engine::Image& {
    GameObject& object = B::FromTop(b.Node(name, bar), {x, kRowY}, {kClockSize, kClockSize});
    engine::Image& image = b.AddImage(object, ring, tint);
    image.type = engine::Image::Type::kFilled;
    image.fillMethod = engine::Image::FillMethod::kRadial360;
    image.fillOrigin = engine::Image::FillOrigin::kTop;
    image.raycastTarget = false;
    return image;
  };
  c.playerLoader = clock("Player Clock", -kClockX, palette::kOwnClock);
  c.opponentLoader = clock("Opponent Clock", kClockX, palette::kOpponentClock);

  c.leftScoreView = b.Label(B::FromTop(b.Node("Left Score", bar), {-62, kRowY}, {110, 100}), "0",
                            {.size = 72, .color = palette::kGold, .anchor = TextAnchor::kMiddleRight});
  b.Label(B::FromTop(b.Node("Dash", bar), {0, kRowY}, {40, 100}), "-", {.size = 60, .color = palette::kBody});
  c.rightScoreView = b.Label(B::FromTop(b.Node("Right Score", bar), {62, kRowY}, {110, 100}), "0",
                             {.size = 72, .color = palette::kGold, .anchor = TextAnchor::kMiddleLeft});
  c.playerNameView = b.Label(B::FromTop(b.Node("Player Name", bar), {-kClockX, -146}, {180, 36}), "",
                             {.size = 28, .color = palette::kBody, .shrinkTo = 20});
  c.opponentNameView = b.Label(B::FromTop(b.Node("Opponent Name", bar), {kClockX, -146}, {180, 36}), "",
                               {.size = 28, .color = palette::kBody, .shrinkTo = 20});

  const auto badge = [&](const char* name, float x) -> engine::Image& {
    GameObject& object = B::FromTop(b.Node(name, bar), {x, kRowY}, {kBadgeSize, kBadgeSize});
    engine::Image& image = b.AddImage(object, Sprite());
    image.preserveAspect = true;
    image.raycastTarget = false;
    object.SetActive(false);
    return image;
  };
  c.playerCoin = badge("Player Badge", -kBadgeX);
  c.opponentCoin = badge("Opponent Badge", kBadgeX);
  c.redCoinLeft = &B::Rect(B::FromTop(b.Node("Red Coin Left", bar), {-kBadgeX, kTokenY}, {30, 30}));
  c.redCoinRight = &B::Rect(B::FromTop(b.Node("Red Coin Right", bar), {kBadgeX, kTokenY}, {30, 30}));

  // The queen texts, one per side, between the token's place and the score.
  const auto queenText = [&](const char* name, float x,
                             engine::Ref<engine::Animator>& animator) -> engine::Text& {
    GameObject& holder = B::FromTop(b.Node(name, bar), {x, kQueenTextY}, {150, 60});
    engine::Text& label =
        b.FillLabel(holder, "Text", "", {.size = 24, .color = palette::kGold, .shrinkTo = 16});
    label.gameObject().SetActive(false);
    animator = holder.AddComponent<engine::Animator>(B::PopController("show", "Text", 2.5f));
    return label;
  };
  c.queenRecoverLeft = queenText("Queen Left", -78, c.queenPuckAnimator);
  c.queenRecoverRight = queenText("Queen Right", 78, c.queenPuckAnimatorRight);
}

void BuildFoulBanner(B& b, GameObject& root, OfflineGameManager& c) {
  GameObject& banner = B::Full(b.Node("Foul Banner", root));
  GameObject& panel = B::Centre(b.Node("Panel", banner), {0, 0}, {640, 190});
  b.AddImage(panel, b.ButtonFace(palette::kRed)).raycastTarget = false;
  b.TextAt(panel, "Title", "FOUL", {0, 50}, {600, 56}, {.size = 44, .color = palette::kGold});
  c.foulDetail = b.TextAt(panel, "Text", "", {0, -28}, {600, 100}, {.size = 28});
  panel.SetActive(false);
  c.foulAnimator = banner.AddComponent<engine::Animator>(B::PopController("foul", "Panel", 2.2f));
}

void BuildQuit(B& b, GameObject& root, OfflineGameManager& c) {
  // Above the advert banner's strip, which stays over the board's screen from the menu.
  GameObject& quit =
      B::FromBottom(b.Node("Quit", root), -265, 58 + engine::ads::BANNER_STRIP_HEIGHT, {170, 76});
  b.TextButton(quit, b.ButtonFace(palette::kSlate), "QUIT", 32,
               B::Calls(c, [](OfflineGameManager& m) { m.OnQuitClicked(); }));

  B::Dialog dialog = b.MakeDialog(root, "Quit Panel", {600, 400});
  b.Ribbon(dialog.card, "QUIT", palette::kRed);
  b.Body(dialog.card, "Message", "Leave this match?\nThe board will be lost.", 110, 120, 34);
  b.DialogButton(dialog.card, "Leave", "LEAVE", palette::kRed, -140, 240,
                 B::Calls(c, [](OfflineGameManager& m) { m.LeaveAndGoHome(); }));
  b.DialogButton(dialog.card, "Stay", "STAY", palette::kGreen, 140, 240,
                 B::Calls(c, [](OfflineGameManager& m) { m.OnCancelQuitClicked(); }));
  c.quitPanel = dialog.panel;
}

void BuildGameOver(B& b, GameObject& root, OfflineGameManager& c) {
  GameObject& panel = b.Shade(root, "Game Over Panel", palette::kShade.WithAlpha(0.55f));
  GameObject& card = B::FromTop(b.Node("Card", panel), {0, kCardY}, kCardSize);
  b.AddImage(card, b.Panel()).raycastTarget = false;
  b.TextAt(card, "Title", "GAME OVER", {0, 280}, {580, 80}, {.size = 60, .color = palette::kGold});
  c.winnerView = b.TextAt(card, "Winner", "", {0, -70}, {580, 70}, {.size = 48});
  GameObject& home = B::FromTop(b.Node("Home", panel), {-150, kCardY - 230}, {270, 96});
  b.TextButton(home, b.ButtonFace(palette::kGreen), "HOME", 34,
               B::Calls(c, [](OfflineGameManager& m) { m.LeaveAndGoHome(); }));
  GameObject& share = B::FromTop(b.Node("Share", panel), {150, kCardY - 230}, {270, 96});
  b.TextButton(share, b.ButtonFace(palette::kBlue), "SHARE", 34,
               B::Calls(c, [](OfflineGameManager& m) { m.ShareScore(); }));
  home.SetActive(false);
  share.SetActive(false);
  c.home = home;
  c.share = share;
  panel.AddComponent<CurtainAnimator>().offlinemanager = c;
  panel.AddComponent<engine::Animator>(CurtainController());
  panel.SetActive(false);
  c.gameOverPanel = panel;
}

void BuildEffects(engine::Device& device, OfflineGameManager& c) {
  c.gameOverPartilce = CreateConfetti(device, carrom_screen::kGameOverParticles,
                                      {.position = {0, 4.5f, -2}, .width = 5, .lifetime = 3.0f});

  // The dark pad under the bottom slider, shown when the match starts.
  GameObject& pad = device.CreateGameObject(std::string(carrom_screen::kMovementPad));
  pad.transform().SetPosition({0, -carrom_tuning::kSliderY, 0.5f});
  auto texture = ArtCache::Of(device).Texture("carrom.pad", [] { return art::SliderStrip(512, 80); });
  pad.AddComponent<engine::SpriteRenderer>(
         engine::Sprite::Create(texture, static_cast<float>(texture->width()) / 3.8f))
      .sortingOrder = -15;
  pad.SetActive(false);
  c.movementPadBottom = pad;
}

}  // namespace

// The controller has to exist already, since its fields are filled and its methods bound here.
void BuildCarromScreen(engine::Device& device, OfflineGameManager& controller) {
  B b(device);
  GameObject& root = device.CreateGameObject(std::string(carrom_screen::kRoot));
  root.AddComponent<engine::Canvas>();
  // Later siblings draw over earlier ones.
  BuildTopBar(b, root, controller);
  BuildFoulBanner(b, root, controller);
  BuildQuit(b, root, controller);
  BuildGameOver(b, root, controller);
  // Built after the game-over panel, so that the avatars are drawn over its shade and card when
  // they glide there.
  controller.leftAvatar = BuildAvatar(b, root, "Left Avatar", -kClockX, 0);
  controller.rightAvatar = BuildAvatar(b, root, "Right Avatar", kClockX, 1);
  BuildEffects(device, controller);
}

}  // namespace scenes
