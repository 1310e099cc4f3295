#include "scenes/soccer_help_scene.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "carrom/help_manager.h"
#include "carrom/help_striker.h"
#include "carrom/help_striker_mover.h"
#include "carrom/offline_striker_animator.h"
#include "carrom/trajectory_script_offline.h"
#include "core/profile_keys.h"
#include "platform/audio.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/help_art.h"
#include "scenes/art/striker_art.h"
#include "scenes/art_cache.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/carrom_tuning.h"
#include "scenes/palette.h"
#include "scenes/pitch_tuning.h"
#include "scenes/soccer_gameplay_scene.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

namespace paths = soccer_help;
using engine::GameObject;
using B = UiBuilder;

// The lesson's line: a shorter one than the match's, as the disc is given the shot's speed directly.
constexpr int kDots = 20;
constexpr float kDotSeparation = 1.0f;
constexpr float kDotShift = 1.0f;

// The hints lie over everything on the pitch or the board.
constexpr int kHintOrder = 20;
// The hand hint waits this long for a first drag before it shows the gesture again.
constexpr float kIdleTime = 5.0f;

// A picture of `texture` that spans `worldWidth` units.
engine::Sprite Spanning(const std::shared_ptr<engine::Texture>& texture, float worldWidth) {
  return engine::Sprite::Create(texture, static_cast<float>(texture->width()) / worldWidth);
}

// A picture of the generated image `key` that spans `worldWidth` units.
engine::Sprite HintSprite(engine::Device& device, std::string_view key, float worldWidth,
                          const std::function<art::Image()>& make) {
  return Spanning(ArtCache::Of(device).Texture(key, make), worldWidth);
}

engine::Sprite HandSprite(engine::Device& device, float worldSize) {
  return HintSprite(device, "help.hand", worldSize, [] { return art::HandHint(128); });
}

GameObject& SpriteObject(engine::Device& device, std::string name, GameObject* parent, glm::vec3 localAt,
                         const engine::Sprite& sprite, int order) {
  GameObject& object = device.CreateGameObject(std::move(name), parent ? &parent->transform() : nullptr);
  object.transform().SetLocalPosition(localAt);
  object.AddComponent<engine::SpriteRenderer>(sprite).sortingOrder = order;
  return object;
}

// A hand that keeps showing one stroke: from its object's origin along `stroke` (in the object's plane),
// a pause, and again. The hand's picture hangs below its fingertip, which is what touches the origin.
std::shared_ptr<engine::AnimationClip> StrokeClip(float handSize, glm::vec2 stroke) {
  const glm::vec3 from{0, -handSize * 0.5f, 0};
  const glm::vec3 to = from + glm::vec3(stroke, 0);
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = "Stroke";
  clip->tweens.push_back(engine::Tween::Active("Hand", true));
  clip->tweens.push_back(engine::Tween::LocalPosition("Hand", from, from, 0.3f));
  clip->tweens.push_back(
      engine::Tween::LocalPosition("Hand", from, to, 0.9f, 0.3f, engine::Ease::kInOutQuad));
  clip->tweens.push_back(engine::Tween::Alpha("Hand", 1.0f, 0.0f, 0.3f, 1.2f));
  clip->loop = true;
  clip->lengthOverride = 1.7f;
  return clip;
}

GameObject& BuildHand(GameObject& parent, float size) {
  return SpriteObject(parent.device(), "Hand", &parent, {0, -size * 0.5f, 0},
                      HandSprite(parent.device(), size), kHintOrder);
}

// The disc lesson's hand: it shows the pull while the player has left the disc alone for a while (its
// animator's flag "Inactive", which the disc's aim sets), and hides as soon as a drag starts.
void BuildHelpGesture(engine::Device& device) {
  constexpr float kHand = 1.1f;
  GameObject& gesture = device.CreateGameObject(std::string(carrom::TrajectoryScriptOffline::HELP_GESTURE));
  // Over the disc's start, lying on the grass with the picture's top towards the far goal.
  gesture.transform().SetPosition({0, 0.45f, -2.0f});
  gesture.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  BuildHand(gesture, kHand).SetActive(false);

  auto hide = std::make_shared<engine::AnimationClip>();
  hide->name = "Hidden";
  hide->tweens.push_back(engine::Tween::Active("Hand", false));
  auto states = std::make_shared<engine::AnimatorController>();
  states->AddBool(std::string(soccer_help::kInactiveFlag));
  states->AddState("Hidden", hide);
  states->AddState("Showing", StrokeClip(kHand, {0, -1.3f}));
  const std::string any(engine::AnimatorController::kAnyState);
  const std::string flag(soccer_help::kInactiveFlag);
  states->AddTransition(any, "Showing", {{flag, engine::AnimatorCondition::Mode::kIf}});
  states->AddTransition(any, "Hidden", {{flag, engine::AnimatorCondition::Mode::kIfNot}});
  gesture.AddComponent<engine::Animator>(states);
}

void BuildDots(engine::Device& device) {
  GameObject& holder = device.CreateGameObject(std::string(paths::kDots));
  auto texture = ArtCache::Of(device).AimDot();
  const engine::Sprite dot = engine::Sprite::Create(texture, static_cast<float>(texture->width()) / 0.16f);
  for (int k = 0; k < kDots; ++k) {
    GameObject& child = device.CreateGameObject("Dot " + std::to_string(k), &holder.transform());
    child.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    child.AddComponent<engine::SpriteRenderer>(dot).sortingOrder = -4;
  }
  holder.SetActive(false);
}

// The hint along the top, over the stands (or above the board).
void BuildHintPanel(B& b, GameObject& root, carrom::HelpManager& c, std::string text, bool shown) {
  GameObject& hint = B::FromTop(b.Node("Help Panel", root), {0, -90}, {680, 130});
  b.AddImage(hint, b.Panel()).raycastTarget = false;
  c.helpText =
      b.FillLabel(hint, "Text", std::move(text), {.size = 32, .color = palette::kBody, .shrinkTo = 22});
  hint.SetActive(shown);
  c.helpPanel = hint;
}

void BuildCompletePanel(B& b, GameObject& root, carrom::HelpManager& c) {
  B::Dialog complete = b.MakeDialog(root, "Complete Panel", {620, 560});
  b.Ribbon(complete.card, "WELL DONE", palette::kGreen);
  b.Body(complete.card, "Message", "You are ready for a real\nopponent.", 140, 150, 34);
  b.DialogButton(complete.card, "Play Online", "PLAY ONLINE", palette::kOrange, 0, 360,
                 B::Calls(c, [](carrom::HelpManager& m) { m.PlayGame(); }));
  c.hepCompletePanel = complete.panel;
}

// A shower of confetti from `at`, `across` units wide, falling along `down`.
void BuildConfetti(engine::Device& device, carrom::HelpManager& c, glm::vec3 at, glm::vec3 down,
                   float across) {
  GameObject& confetti = device.CreateGameObject(std::string(paths::kConfetti));
  confetti.transform().SetPosition(at);
  auto& burst = confetti.AddComponent<engine::ParticleSystem>();
  burst.looping = true;
  burst.duration = 2.0f;
  burst.rateOverTime = 60;
  burst.startLifetime = 3.0f;
  burst.startSpeedMin = 2;
  burst.startSpeedMax = 4;
  burst.startSizeMin = 0.2f * across / 9;
  burst.startSizeMax = 0.35f * across / 9;
  burst.aspectRatio = 0.5f;
  burst.spreadAngle = 60;
  burst.direction = down;
  burst.gravity = 2.0f * down;
  burst.shapeSize = {across, 0, 0};
  burst.startColors = {engine::Color(1, 0.82f, 0.25f), engine::Color(0.95f, 0.3f, 0.25f),
                       engine::Color(1, 1, 1), engine::Color(0.3f, 0.8f, 1)};
  confetti.SetActive(false);
  c.gameoverPartile = confetti;
}

void BuildScreen(engine::Device& device, carrom::HelpManager& c) {
  B b(device);
  GameObject& root = device.CreateGameObject(std::string(paths::kRoot));
  root.AddComponent<engine::Canvas>();
  BuildHintPanel(b, root, c, "", /*shown=*/false);

  B::Dialog welcome = b.MakeDialog(root, "Welcome Panel", {620, 560});
  b.Ribbon(welcome.card, "WELCOME", palette::kOrange);
  b.Body(welcome.card, "Message", "Learn the shot before your\nfirst online match.", 140, 150, 34);
  b.DialogButton(welcome.card, "Continue", "CONTINUE", palette::kGreen, 0, 320,
                 B::Calls(c, [](carrom::HelpManager& m) { m.ContinueTutorial(); }));
  welcome.panel.SetActive(true);
  c.tutorialWelcomePanel = welcome.panel;

  BuildCompletePanel(b, root, c);
  BuildConfetti(device, c, {0, 6, 6}, {0, 0, -1}, 9);
}

}  // namespace

void BuildHelpPlayer(GameObject& root) {
  engine::Device& device = root.device();
  BuildDiscBody(root);
  // The disc is turned onto the pitch: its local xy plane is the grass, local +z points up and local +y
  // towards the near goal.
  constexpr float kTop = pitch::kDiscHeight * 0.5f;
  // Child 0: the ring that marks the player's disc, as in a match on the player's turn.
  SpriteObject(device, "Turn Indicator", &root, {0, 0, -kTop + 0.01f},
               Spanning(ArtCache::Of(device).TurnRing(), 2.9f * pitch::kDiscRadius), -5);
  // Child 1: its shadow on the grass.
  SpriteObject(device, "Shadow", &root, {0.04f, 0.06f, -kTop + 0.005f},
               Spanning(ArtCache::Of(device).BallShadow(), 2.3f * pitch::kDiscRadius), -6);
  // Child 2: the hand on the disc, pointing at it from the near side until a pull is long enough.
  constexpr float kHand = 0.7f;
  GameObject& hand = SpriteObject(device, std::string(soccer_help::kHandHint), &root,
                                  {0, kHand * 0.5f, kTop + 0.05f}, HandSprite(device, kHand), kHintOrder);
  hand.transform().SetLocalRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1)));

  auto& shot = root.AddComponent<carrom::TrajectoryScriptOffline>();
  shot.usingHelpGesture = true;
  shot.idleTime = kIdleTime;
  shot.shootingPowerX = pitch::kShootingPower;
  shot.shootingPowerY = pitch::kShootingPower;
  shot.numberOfDots = kDots;
  shot.dotSeparation = kDotSeparation;
  shot.dotShift = kDotShift;
  shot.layerMask = (1u << pitch::kGroundLayer) | (1u << pitch::kPlayerLayer);
}

void BuildSoccerHelp(engine::Device& device) {
  BuildPitchWithGoals(device);
  GameObject& ball = device.CreateGameObject(std::string(paths::kBall));
  BuildBallBody(ball);
  ball.transform().SetPosition({0, pitch::kBallRadius, 0});
  BuildDots(device);
  BuildHelpGesture(device);

  GameObject& controllerObject = device.CreateGameObject(std::string(paths::kController));
  auto& c = controllerObject.AddComponent<carrom::HelpManager>();
  c.playerObject = std::string(kHelpPlayerTemplate);
  c.soccerBall = ball.GetComponent<engine::Rigidbody>();
  BuildScreen(device, c);
}

void BuildCarromHelp(engine::Device& device) {
  namespace tune = carrom_tuning;
  namespace objects = carrom_help;
  BuildCarromTable(device);
  const int design = std::clamp(core::profile::GetInt(device.prefs(), core::profile::STRIKER), 0,
                                art::StrikerDesignCount() - 1);

  // The striker waits in the middle of its baseline.
  GameObject& rest =
      device.CreateGameObject(std::string(carrom::OfflineStrikerAnimator::REST_POSITION_BOTTOM));
  rest.transform().SetPosition({0, -tune::kBoard.baselineY, 0});
  GameObject& dots = BuildCarromDots(device, "Trajectory Dots");
  GameObject& striker = BuildCarromStriker(
      device, objects::kStriker, dots, rest,
      [](GameObject& s) -> carrom::OfflineStriker& { return s.AddComponent<carrom::HelpStriker>(); });
  striker.AddComponent<carrom::OfflineStrikerAnimator>().isMasterPlayer = true;
  striker.GetComponent<engine::SpriteRenderer>()->sprite = CarromStrikerSprite(device, design);
  GameObject& slider = BuildCarromSlider(device, [](GameObject& h) -> carrom::StrikerMover& {
    return h.AddComponent<carrom::HelpStrikerMover>();
  });
  slider.name = std::string(objects::kSlider);
  slider.GetComponent<engine::SpriteRenderer>()->sprite = CarromStrikerSprite(device, design);
  auto* mover = slider.GetComponent<carrom::HelpStrikerMover>();
  mover->striker = striker;
  mover->strikerCollider =
      striker.transform().GetChild(0)->gameObject().GetComponent<engine::CircleCollider2D>();

  // Something to aim at: the queen in the middle in a ring of four.
  device.Instantiate(kRedPuckTemplate, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  for (const glm::vec2 at :
       {glm::vec2(0, 0.27f), glm::vec2(0.27f, 0), glm::vec2(0, -0.27f), glm::vec2(-0.27f, 0)})
    device.Instantiate(kWhitePuckTemplate, {at.x, at.y, 0}, glm::quat(1, 0, 0, 0));

  GameObject& controllerObject = device.CreateGameObject(std::string(paths::kController));
  auto& c = controllerObject.AddComponent<carrom::HelpManager>();

  // The slide hints: a bubble beside the slider and a hand that drags it to the right.
  const glm::vec3 handle = slider.transform().position();
  GameObject& bubble = SpriteObject(
      device, std::string(objects::kDragBubble), nullptr, {handle.x + 0.75f, handle.y + 0.42f, 0},
      HintSprite(device, "help.bubble", 0.9f, [] { return art::SlideBubble(256, 160); }), kHintOrder);
  c.dragBubble = bubble;

  constexpr float kHand = 0.6f;
  GameObject& right = device.CreateGameObject(std::string(objects::kDragHelpRight));
  right.transform().SetPosition({handle.x, handle.y, 0});
  BuildHand(right, kHand);
  auto slide = std::make_shared<engine::AnimatorController>();
  slide->AddState("Stroke", StrokeClip(kHand, {1.1f, 0}));
  right.AddComponent<engine::Animator>(slide);
  c.dragHelpRight = right;

  // The pull hint under the striker, shown once the striker is placed; it rides on the striker (after
  // its touch area and arrow, which the aim takes as its first two children), unscaled.
  GameObject& down = device.CreateGameObject("Drag Help Down", &striker.transform());
  down.transform().SetLocalScale(glm::vec3(1.0f / tune::kStrikerScale));
  down.transform().SetLocalPosition({0, 0, 0});
  SpriteObject(device, "Arrow", &down, {0.34f, -0.5f, 0},
               HintSprite(device, "help.pulldown", 0.36f, [] { return art::PullDownHint(128, 224); }),
               kHintOrder - 1);
  BuildHand(down, kHand);
  auto pull = std::make_shared<engine::AnimatorController>();
  pull->AddState("Stroke", StrokeClip(kHand, {0, -0.9f}));
  down.AddComponent<engine::Animator>(pull);
  down.SetActive(false);
  c.dragHelpDown = down;

  B b(device);
  GameObject& root = device.CreateGameObject(std::string(paths::kRoot));
  root.AddComponent<engine::Canvas>();
  BuildHintPanel(b, root, c, std::string(objects::kSlideHint), /*shown=*/true);
  BuildCompletePanel(b, root, c);
  BuildConfetti(device, c, {0, 4.6f, 0}, {0, -1, 0}, 5);
}

void RegisterSoccerHelp(engine::SceneCatalog& catalog) {
  catalog.RegisterScene(std::string(kSoccerHelpScene), BuildSoccerHelp);
  catalog.RegisterScene(std::string(kCarromHelpScene), BuildCarromHelp);
  catalog.RegisterTemplate(std::string(kHelpPlayerTemplate), BuildHelpPlayer);
}

}  // namespace scenes
