#include "scenes/carrom_screen.h"

#include <functional>
#include <memory>
#include <string>

#include "carrom/offline_game_manager.h"
#include "match/game_over_animator.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/avatar_art.h"
#include "scenes/art/match_art.h"
#include "scenes/art/menu_art.h"
#include "scenes/art_cache.h"
#include "scenes/carrom_tuning.h"

namespace scenes {
namespace {

using carrom::OfflineGameManager;
using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Sprite;
using engine::TextAnchor;

constexpr Color kGold(1.0f, 0.82f, 0.25f);
constexpr Color kBody(0.96f, 0.92f, 0.84f);
constexpr Color kShade(0.05f, 0.03f, 0.02f, 0.78f);
constexpr Color kPlayerClock(0.35f, 0.85f, 0.45f);
constexpr Color kOpponentClock(1.0f, 0.55f, 0.3f);
constexpr int kFaceSize = 128;

// The bar fills the band above the top slider (about 190 of the canvas's 1280 units on a 9:16 screen).
constexpr float kRowY = -64;
constexpr float kClockSize = 112;
constexpr float kAvatarSize = 88;
constexpr float kClockX = 360 - 14 - kClockSize / 2;
constexpr float kBadgeX = 180;
constexpr float kBadgeSize = 52;
constexpr float kTokenY = -138;  // where a pocketed queen's token rests, under the badge
constexpr float kQueenTextY = -140;
// The game-over card, anchored at the screen's top centre like the avatars that glide onto it.
constexpr float kCardY = -640;
constexpr glm::vec2 kCardSize{620, 700};
constexpr glm::vec2 kWinnerAt{-150, kCardY + 90};
constexpr glm::vec2 kLoserAt{150, kCardY + 90};

class Builder {
 public:
  explicit Builder(engine::Device& device) : device_(device), art_(ArtCache::Of(device)) {}

  GameObject& Node(std::string name, GameObject& parent) {
    GameObject& object = device_.CreateGameObject(std::move(name), &parent.transform());
    object.AddComponent<RectTransform>();
    return object;
  }
  static RectTransform& Rect(GameObject& object) { return *object.GetComponent<RectTransform>(); }
  static GameObject& Top(GameObject& object, glm::vec2 at, glm::vec2 size) {
    Rect(object).Set({0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, at, size);
    return object;
  }
  static GameObject& Centre(GameObject& object, glm::vec2 at, glm::vec2 size) {
    Rect(object).Place({0.5f, 0.5f}, at, size);
    return object;
  }
  static GameObject& Full(GameObject& object) {
    Rect(object).Stretch();
    return object;
  }
  Sprite Picture(const std::string& key, const std::function<art::Image()>& make) {
    return Sprite::Create(art_.Texture(key, make));
  }
  Sprite Panel() {
    Sprite sprite = Picture("carrom.panel", [] {
      return art::PanelFace(kFaceSize, art::Color::Hex(0x3b2113), art::Color::Hex(0xc98f4f));
    });
    sprite.border = glm::vec4(static_cast<float>(art::SliceBorder(kFaceSize)));
    return sprite;
  }
  Sprite ButtonFace(art::Color base, const std::string& key) {
    Sprite sprite = Picture("carrom.button." + key, [base] { return art::ButtonFace(kFaceSize, base); });
    sprite.border = glm::vec4(static_cast<float>(art::SliceBorder(kFaceSize)));
    return sprite;
  }
  engine::Image& AddImage(GameObject& object, const Sprite& sprite, Color tint = Color::White()) {
    auto& image = object.AddComponent<engine::Image>(sprite, tint);
    if (sprite.border != glm::vec4(0.0f)) image.type = engine::Image::Type::kSliced;
    return image;
  }
  GameObject& Shade(GameObject& parent, std::string name) {
    GameObject& shade = Full(Node(std::move(name), parent));
    AddImage(shade, Sprite(), kShade);
    return shade;
  }
  engine::Text& Label(GameObject& object, std::string text, int size, Color color = Color::White(),
                      TextAnchor anchor = TextAnchor::kMiddleCenter) {
    auto& label = object.AddComponent<engine::Text>(std::move(text), size, anchor);
    label.color = color;
    label.fontStyle = engine::FontStyle::kBold;
    return label;
  }
  engine::Text& TextAt(GameObject& parent, std::string name, std::string text, int size, glm::vec2 at,
                       glm::vec2 box, Color color = Color::White()) {
    GameObject& object = Centre(Node(std::move(name), parent), at, box);
    return Label(object, std::move(text), size, color);
  }
  engine::Button& TextButton(GameObject& parent, std::string name, std::string caption, glm::vec2 at,
                             art::Color base, const std::string& faceKey, std::function<void()> action,
                             glm::vec2 size = {300, 96}) {
    GameObject& object = Centre(Node(std::move(name), parent), at, size);
    AddImage(object, ButtonFace(base, faceKey));
    auto& button = object.AddComponent<engine::Button>();
    GameObject& label = Full(Node("Label", object));
    Label(label, std::move(caption), 34).raycastTarget = false;
    button.onClick.AddListener(std::move(action));
    return button;
  }

 private:
  engine::Device& device_;
  ArtCache& art_;
};

// Shown with a small pop when "show" fires, gone again a few seconds later.
std::shared_ptr<engine::AnimatorController> PopController(const std::string& trigger,
                                                          const std::string& target, float seconds) {
  auto pop = std::make_shared<engine::AnimationClip>();
  pop->name = "Pop";
  pop->tweens.push_back(engine::Tween::Active(target, true));
  pop->tweens.push_back(
      engine::Tween::Scale(target, glm::vec3(0.4f), glm::vec3(1.0f), 0.3f, 0.0f, engine::Ease::kOutBack));
  pop->tweens.push_back(engine::Tween::Active(target, false, seconds));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddTrigger(trigger);
  controller->AddState("Idle");
  controller->AddState("Pop", pop);
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Pop", {{trigger}});
  controller->AddTransition("Pop", "Idle", {}, /*hasExitTime=*/true);
  return controller;
}

// The game-over curtain: the card drops in, then the controller hears that it has closed.
std::shared_ptr<engine::AnimatorController> CurtainController(engine::Ref<OfflineGameManager> controller) {
  auto curtain = std::make_shared<engine::AnimationClip>();
  curtain->name = "Curtain";
  curtain->tweens.push_back(engine::Tween::AnchoredPosition(
      "Card", glm::vec2(0, kCardY + 700), glm::vec2(0, kCardY), 0.7f, 0.0f, engine::Ease::kOutBack));
  curtain->onEnd = [controller](GameObject&) {
    if (OfflineGameManager* c = controller.get()) c->CurtainClosed();
  };
  auto animator = std::make_shared<engine::AnimatorController>();
  animator->AddState("Curtain", curtain);
  return animator;
}

match::GameOverAnimator& BuildAvatar(Builder& b, GameObject& root, const char* name, float x, int picture) {
  GameObject& object = Builder::Top(b.Node(name, root), {x, kRowY}, {kAvatarSize, kAvatarSize});
  auto& animator = object.AddComponent<match::GameOverAnimator>();
  animator.winPosition = kWinnerAt;
  animator.looserPosition = kLoserAt;
  GameObject& frame = Builder::Centre(b.Node("Frame", object), {0, 0}, {kAvatarSize, kAvatarSize});
  b.AddImage(frame, b.Picture("carrom.avatar.frame", [] { return art::AvatarFrame(128); })).raycastTarget =
      false;
  GameObject& face =
      Builder::Centre(b.Node("Picture", object), {0, 0}, {kAvatarSize * 0.86f, kAvatarSize * 0.86f});
  b.AddImage(face, b.Picture("carrom.avatar." + std::to_string(picture), [picture] {
     return art::Avatar(picture, 128);
   })).raycastTarget = false;
  GameObject& tag = Builder::Centre(b.Node("Winner Tag", object), {0, 100}, {220, 56});
  b.AddImage(tag, b.ButtonFace(art::Color::Hex(0xf2a516), "gold"));
  b.Label(Builder::Full(b.Node("Label", tag)), "WINNER", 30);
  tag.SetActive(false);
  animator.winnerTag = tag;
  return animator;
}

void BuildTopBar(Builder& b, GameObject& root, OfflineGameManager& c) {
  GameObject& bar = b.Node("Top Bar", root);
  Builder::Rect(bar).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 190});

  const Sprite ring = b.Picture("carrom.clock", [] { return art::ClockRing(256); });
  const auto clock = [&](const char* name, float x, Color tint) -> engine::Image& {
    GameObject& object = Builder::Top(b.Node(name, bar), {x, kRowY}, {kClockSize, kClockSize});
    engine::Image& image = b.AddImage(object, ring, tint);
    image.type = engine::Image::Type::kFilled;
    image.fillMethod = engine::Image::FillMethod::kRadial360;
    image.fillOrigin = engine::Image::FillOrigin::kTop;
    image.raycastTarget = false;
    return image;
  };
  c.playerLoader = clock("Player Clock", -kClockX, kPlayerClock);
  c.opponentLoader = clock("Opponent Clock", kClockX, kOpponentClock);
  c.opponentLoader->fillAmount = 1;

  GameObject& left = Builder::Top(b.Node("Left Score", bar), {-62, kRowY}, {110, 100});
  c.leftScoreView = b.Label(left, "0", 72, kGold, TextAnchor::kMiddleRight);
  b.Label(Builder::Top(b.Node("Dash", bar), {0, kRowY}, {40, 100}), "-", 60, kBody);
  GameObject& right = Builder::Top(b.Node("Right Score", bar), {62, kRowY}, {110, 100});
  c.rightScoreView = b.Label(right, "0", 72, kGold, TextAnchor::kMiddleLeft);

  GameObject& playerName = Builder::Top(b.Node("Player Name", bar), {-kClockX, -146}, {180, 36});
  c.playerNameView = b.Label(playerName, "", 28, kBody);
  GameObject& opponentName = Builder::Top(b.Node("Opponent Name", bar), {kClockX, -146}, {180, 36});
  c.opponentNameView = b.Label(opponentName, "", 28, kBody);

  const auto badge = [&](const char* name, float x) -> engine::Image& {
    GameObject& object = Builder::Top(b.Node(name, bar), {x, kRowY}, {kBadgeSize, kBadgeSize});
    engine::Image& image = b.AddImage(object, Sprite());
    image.preserveAspect = true;
    image.raycastTarget = false;
    object.SetActive(false);
    return image;
  };
  c.playerCoin = badge("Player Badge", -kBadgeX);
  c.opponentCoin = badge("Opponent Badge", kBadgeX);
  c.redCoinLeft = &Builder::Rect(Builder::Top(b.Node("Red Coin Left", bar), {-kBadgeX, kTokenY}, {30, 30}));
  c.redCoinRight = &Builder::Rect(Builder::Top(b.Node("Red Coin Right", bar), {kBadgeX, kTokenY}, {30, 30}));

  // The queen texts, one per side, between the token's place and the score.
  const auto queenText = [&](const char* name, float x) -> engine::Text& {
    GameObject& holder = Builder::Top(b.Node(name, bar), {x, kQueenTextY}, {150, 60});
    GameObject& text = Builder::Full(b.Node("Text", holder));
    engine::Text& label = b.Label(text, "", 24, kGold);
    label.resizeTextForBestFit = true;
    label.resizeTextMinSize = 16;
    label.resizeTextMaxSize = 24;
    return label;
  };
  c.queenRecoverLeft = queenText("Queen Left", -78);
  c.queenRecoverRight = queenText("Queen Right", 78);
  GameObject& queenLeft = c.queenRecoverLeft->gameObject();
  GameObject& queenRight = c.queenRecoverRight->gameObject();
  c.queenPuckAnimator = queenLeft.transform().parent()->gameObject().AddComponent<engine::Animator>(
      PopController("show", "Text", 2.5f));
  c.queenPuckAnimatorRight = queenRight.transform().parent()->gameObject().AddComponent<engine::Animator>(
      PopController("show", "Text", 2.5f));
  queenLeft.SetActive(false);
  queenRight.SetActive(false);
}

void BuildFoulBanner(Builder& b, GameObject& root, OfflineGameManager& c) {
  GameObject& banner = Builder::Full(b.Node("Foul Banner", root));
  GameObject& panel = Builder::Centre(b.Node("Panel", banner), {0, 0}, {640, 190});
  b.AddImage(panel, b.ButtonFace(art::Color::Hex(0xc0281e), "red")).raycastTarget = false;
  b.TextAt(panel, "Title", "FOUL", 44, {0, 50}, {600, 56}, kGold).raycastTarget = false;
  engine::Text& detail = b.TextAt(panel, "Text", "", 28, {0, -28}, {600, 100}, Color::White());
  detail.raycastTarget = false;
  c.foulDetail = detail;
  panel.SetActive(false);
  c.foulAnimator = banner.AddComponent<engine::Animator>(PopController("foul", "Panel", 2.2f));
}

void BuildQuit(Builder& b, GameObject& root, OfflineGameManager& c) {
  engine::Ref<OfflineGameManager> controller(&c);
  engine::Button& quit =
      b.TextButton(root, "Quit", "QUIT", {0, 0}, art::Color::Hex(0x8a4b25), "brown", [controller] {
        if (OfflineGameManager* m = controller.get()) m->OnQuitClicked();
      });
  Builder::Rect(quit.gameObject()).Set({0, 0}, {0, 0}, {0, 0}, {20, 20}, {170, 76});

  GameObject& panel = b.Shade(root, "Quit Panel");
  GameObject& card = Builder::Centre(b.Node("Card", panel), {0, 0}, {600, 380});
  b.AddImage(card, b.Panel());
  b.TextAt(panel, "Message", "Leave this match?\nThe board will be lost.", 34, {0, 80}, {540, 120}, kBody);
  b.TextButton(panel, "Leave", "LEAVE", {-140, -80}, art::Color::Hex(0xc0281e), "red",
               [controller] {
                 if (OfflineGameManager* m = controller.get()) m->LeaveAndGoHome();
               },
               {240, 90});
  b.TextButton(panel, "Stay", "STAY", {140, -80}, art::Color::Hex(0x2f9e44), "green",
               [controller] {
                 if (OfflineGameManager* m = controller.get()) m->OnCancelQuitClicked();
               },
               {240, 90});
  panel.SetActive(false);
  c.quitPanel = panel;
}

void BuildGameOver(Builder& b, GameObject& root, OfflineGameManager& c) {
  engine::Ref<OfflineGameManager> controller(&c);
  GameObject& panel = b.Shade(root, "Game Over Panel");
  panel.GetComponent<engine::Image>()->color = kShade.WithAlpha(0.6f);
  GameObject& card = Builder::Top(b.Node("Card", panel), {0, kCardY}, kCardSize);
  b.AddImage(card, b.Panel()).raycastTarget = false;
  b.TextAt(card, "Title", "GAME OVER", 60, {0, 280}, {580, 80}, kGold);
  c.winnerView = b.TextAt(card, "Winner", "", 48, {0, -90}, {580, 70}, Color::White());
  engine::Button& home =
      b.TextButton(panel, "Home", "HOME", {0, 0}, art::Color::Hex(0x2f9e44), "green", [controller] {
        if (OfflineGameManager* m = controller.get()) m->LeaveAndGoHome();
      });
  Builder::Top(home.gameObject(), {-160, kCardY - 230}, {280, 96});
  engine::Button& share =
      b.TextButton(panel, "Share", "SHARE", {0, 0}, art::Color::Hex(0x3b6fd1), "blue", [controller] {
        if (OfflineGameManager* m = controller.get()) m->ShareScore();
      });
  Builder::Top(share.gameObject(), {160, kCardY - 230}, {280, 96});
  home.gameObject().SetActive(false);
  share.gameObject().SetActive(false);
  c.home = home.gameObject();
  c.share = share.gameObject();
  panel.AddComponent<engine::Animator>(CurtainController(controller));
  panel.SetActive(false);
  c.gameOverPanel = panel;
}

void BuildEffects(engine::Device& device, OfflineGameManager& c) {
  GameObject& confetti = device.CreateGameObject(std::string(carrom_screen::kGameOverParticles));
  confetti.transform().SetPosition({0, 4.5f, -2});
  auto& burst = confetti.AddComponent<engine::ParticleSystem>();
  burst.looping = true;
  burst.duration = 2.0f;
  burst.rateOverTime = 50;
  burst.startLifetime = 3.0f;
  burst.startSpeedMin = 1;
  burst.startSpeedMax = 3;
  burst.startSizeMin = 0.08f;
  burst.startSizeMax = 0.14f;
  burst.aspectRatio = 0.5f;
  burst.spreadAngle = 60;
  burst.direction = {0, -1, 0};
  burst.gravity = {0, -2, 0};
  burst.shapeSize = {5, 0, 0};
  burst.spinMin = -360;
  burst.spinMax = 360;
  burst.startColors = {Color(1, 0.82f, 0.25f), Color(0.95f, 0.3f, 0.25f), Color(1, 1, 1),
                       Color(0.3f, 0.8f, 1)};
  confetti.SetActive(false);
  c.gameOverPartilce = confetti;

  // The pad under the bottom slider, shown when the match starts.
  GameObject& pad = device.CreateGameObject(std::string(carrom_screen::kMovementPad));
  pad.transform().SetPosition({0, -carrom_tuning::kSliderY, 0.5f});
  auto texture = ArtCache::Of(device).Texture("carrom.pad", [] {
    return art::PanelFace(kFaceSize, art::Color::Hex(0x2a160b), art::Color::Hex(0x6b3f1f));
  });
  pad.AddComponent<engine::SpriteRenderer>(
         engine::Sprite::Create(texture, static_cast<float>(texture->width()) / 0.6f))
      .sortingOrder = -15;
  pad.transform().SetLocalScale({6.0f, 1.0f, 1.0f});
  pad.SetActive(false);
  c.movementPadBottom = pad;
}

}  // namespace

void BuildCarromScreen(engine::Device& device, OfflineGameManager& controller) {
  Builder b(device);
  GameObject& root = device.CreateGameObject(std::string(carrom_screen::kRoot));
  root.AddComponent<engine::Canvas>();
  // Later siblings draw over earlier ones.
  BuildTopBar(b, root, controller);
  BuildFoulBanner(b, root, controller);
  BuildQuit(b, root, controller);
  BuildGameOver(b, root, controller);
  controller.leftAvatar = BuildAvatar(b, root, "Left Avatar", -kClockX, 0);
  controller.rightAvatar = BuildAvatar(b, root, "Right Avatar", kClockX, 1);
  BuildEffects(device, controller);
}

}  // namespace scenes
