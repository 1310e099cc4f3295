#include "scenes/soccer_help_scene.h"

#include <string>

#include "carrom/help_manager.h"
#include "carrom/trajectory_script_offline.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art_cache.h"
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

void BuildScreen(engine::Device& device, carrom::HelpManager& c) {
  B b(device);
  GameObject& root = device.CreateGameObject(std::string(paths::kRoot));
  root.AddComponent<engine::Canvas>();

  // The hint along the top, over the stands.
  GameObject& hint = B::FromTop(b.Node("Help Panel", root), {0, -90}, {680, 130});
  b.AddImage(hint, b.Panel()).raycastTarget = false;
  c.helpText = b.FillLabel(hint, "Text", "", {.size = 32, .color = palette::kBody, .shrinkTo = 22});
  hint.SetActive(false);
  c.helpPanel = hint;

  B::Dialog welcome = b.MakeDialog(root, "Welcome Panel", {620, 560});
  b.Ribbon(welcome.card, "WELCOME", palette::kOrange);
  b.Body(welcome.card, "Message", "Learn the shot before your\nfirst online match.", 140, 150, 34);
  b.DialogButton(welcome.card, "Continue", "CONTINUE", palette::kGreen, 0, 320,
                 B::Calls(c, [](carrom::HelpManager& m) { m.ContinueTutorial(); }));
  welcome.panel.SetActive(true);
  c.tutorialWelcomePanel = welcome.panel;

  B::Dialog complete = b.MakeDialog(root, "Complete Panel", {620, 560});
  b.Ribbon(complete.card, "WELL DONE", palette::kGreen);
  b.Body(complete.card, "Message", "You are ready for a real\nopponent.", 140, 150, 34);
  b.DialogButton(complete.card, "Play Online", "PLAY ONLINE", palette::kOrange, 0, 360,
                 B::Calls(c, [](carrom::HelpManager& m) { m.PlayGame(); }));
  c.hepCompletePanel = complete.panel;

  GameObject& confetti = device.CreateGameObject(std::string(paths::kConfetti));
  confetti.transform().SetPosition({0, 6, 6});
  auto& burst = confetti.AddComponent<engine::ParticleSystem>();
  burst.looping = true;
  burst.duration = 2.0f;
  burst.rateOverTime = 60;
  burst.startLifetime = 3.0f;
  burst.startSpeedMin = 2;
  burst.startSpeedMax = 4;
  burst.startSizeMin = 0.2f;
  burst.startSizeMax = 0.35f;
  burst.aspectRatio = 0.5f;
  burst.spreadAngle = 60;
  burst.direction = {0, 0, -1};
  burst.gravity = {0, 0, -2};
  burst.shapeSize = {9, 0, 0};
  burst.startColors = {engine::Color(1, 0.82f, 0.25f), engine::Color(0.95f, 0.3f, 0.25f),
                       engine::Color(1, 1, 1), engine::Color(0.3f, 0.8f, 1)};
  confetti.SetActive(false);
  c.gameoverPartile = confetti;
}

}  // namespace

void BuildHelpPlayer(GameObject& root) {
  BuildDiscBody(root);
  auto& shot = root.AddComponent<carrom::TrajectoryScriptOffline>();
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

  GameObject& controllerObject = device.CreateGameObject(std::string(paths::kController));
  auto& c = controllerObject.AddComponent<carrom::HelpManager>();
  c.playerObject = std::string(kHelpPlayerTemplate);
  c.soccerBall = ball.GetComponent<engine::Rigidbody>();
  BuildScreen(device, c);
}

void RegisterSoccerHelp(engine::SceneCatalog& catalog) {
  catalog.RegisterScene(std::string(kSoccerHelpScene), BuildSoccerHelp);
  catalog.RegisterTemplate(std::string(kHelpPlayerTemplate), BuildHelpPlayer);
}

}  // namespace scenes
