/*
 * Runs the lesson as a chain of steps started by the scene's controls and the frame loop.
 * ContinueTutorial creates the disc, PulledPlayer raises isMoving, Update then watches both
 * speeds, and HelpComplete closes the lesson once. PlayGame stores that help is done, sets up the
 * match and loads it. The drag methods are separate hooks, some of which the tutorial striker
 * reaches through the shared instance slot.
 */
#include "carrom/help_manager.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "core/scene_views.h"

namespace carrom {

using core::Show;
namespace {

// Where the disc stands: in front of the ball, on the near half.
constexpr glm::vec3 kDiscStart{0.0f, 0.21f, -2.0f};

}  // namespace

void HelpManager::Awake() {
  instance = this;
}

void HelpManager::OnDestroy() {
  HelpManager*& slot = instance.GetFor(device());
  // Clears the slot only while it still points here, so a controller that has registered since
  // keeps its place.
  if (slot == this) slot = nullptr;
}

void HelpManager::Start() {
  if (core::AudioManager* audio = core::AudioManager::instance)
    audio->StopSound(core::AudioManager::PLAY_BACKGROUND);
}

void HelpManager::ContinueTutorial() {
  // The welcome panel's control may be pressed once: a second disc would be a second lesson.
  if (discBody) return;
  // Turning by -90 degrees about x points the disc's local +z axis straight up.
  const glm::quat turned = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
  if (engine::GameObject* disc = device().Instantiate(playerObject, kDiscStart, turned)) {
    // discBody also marks the disc as created. If the template is missing it stays empty, and the
    // hint is still shown.
    discBody = disc->GetComponent<engine::Rigidbody>();
  } else {
    device().log().warn("tutorial: no disc template \"{}\"", playerObject);
  }
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  core::PlaySound(core::AudioManager::PLAY_WHISTLE);
  Show(helpPanel, true);
  if (engine::Text* text = helpText.get()) text->text = std::string(PULL_HINT);
  Show(tutorialWelcomePanel, false);
}

// A missing body counts as standing still. With the disc at 0.4 and the ball at 1.3 the lesson
// waits; at 0.4 and 1.0 it completes.
void HelpManager::Update() {
  if (!isMoving) return;
  const engine::Rigidbody* disc = discBody.get();
  const engine::Rigidbody* ball = soccerBall.get();
  const float discSpeed = disc ? glm::length(disc->velocity()) : 0.0f;
  const float ballSpeed = ball ? glm::length(ball->velocity()) : 0.0f;
  if (discSpeed <= SETTLED_SPEED && ballSpeed <= SETTLED_SPEED) {
    isMoving = false;
    HelpComplete();
  }
}

void HelpManager::HelpComplete() {
  // One lesson, one completion: later shots replay neither the sound nor the effect.
  if (complete_) return;
  complete_ = true;
  Show(gameoverPartile, true);
  core::PlaySound(core::AudioManager::PLAY_GOALED);
  Show(hepCompletePanel, true);
  Show(helpPanel, false);
}

void HelpManager::PlayGame() {
  if (core::AudioManager* audio = core::AudioManager::instance)
    audio->StopSound(core::AudioManager::PLAY_WIN);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  core::profile::SetInt(device().prefs(), core::profile::SHOW_HELP, 0);
  // Mode and bet are set before the scene load below, so they are in place when the match starts.
  if (core::LevelManager* settings = core::LevelManager::getInstance()) {
    settings->gameMode = core::LevelManager::GameMode::MULTIPLAYER;
    settings->gameBet = core::LevelManager::BET_250;
  }
  device().LoadScene(MATCH_SCENE);
}

void HelpManager::ShowDragHelp() {
  Show(helpPanel, true);
  if (engine::Text* text = helpText.get()) text->text = std::string(STRIKER_HINT);
  Show(dragHelpDown, true);
}

void HelpManager::HideDragHelp() {
  // HelpStriker tests this flag in its gate, so sliding is what allows the striker to be aimed.
  isDragged = true;
  Show(dragBubble, false);
  Show(dragHelpRight, false);
}

void HelpManager::HideDragDown() {
  Show(dragHelpDown, false);
}

}  // namespace carrom
