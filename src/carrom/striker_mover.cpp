/*
 * Drives the slider handle and carries the bound striker along with it. SetStriker must run first,
 * since without a striker the handle moves alone and a release is not processed. Update eases the
 * handle home and then handles press, drag and release, with isDragging linking the three across
 * frames. Only the handle flies home; the striker is moved here solely during a drag.
 */
#include "carrom/striker_mover.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "carrom/master_strike_manager.h"
#include "carrom/offline_game_manager.h"
#include "core/level_manager.h"

namespace carrom {

void StrikerMover::Awake() {
  const glm::vec3 at = transform().position();
  end = {0.0f, at.y, at.z};
  if (!source) source = gameObject().GetComponent<engine::AudioSource>();
}

// A null striker unbinds the old one but still updates the handle's sprite. The catalogue is the
// first one that is not empty, asked in the order of settings, match and challenge.
void StrikerMover::SetStriker(engine::GameObject* boundStriker, int strikerIndex) {
  striker = boundStriker;
  strikerCollider.reset();
  if (boundStriker) {
    if (engine::Transform* touch = boundStriker->transform().GetChild(0))
      strikerCollider = touch->gameObject().GetComponent<engine::CircleCollider2D>();
  }
  const core::LevelManager* settings = core::LevelManager::instance;
  const OfflineGameManager* controller = OfflineGameManager::Instance;
  const MasterStrikeManager* challenge = MasterStrikeManager::Instance;
  const std::vector<engine::Sprite>* catalogue = nullptr;
  if (settings && !settings->strikers.empty()) {
    catalogue = &settings->strikers;
  } else if (controller && !controller->strikerSprites.empty()) {
    catalogue = &controller->strikerSprites;
  } else if (challenge && !challenge->strikerSprites.empty()) {
    catalogue = &challenge->strikerSprites;
  }
  auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>();
  if (!catalogue || !sprite) return;
  // The sign is tested before the cast, since a negative index would become a huge unsigned one.
  // With five designs, -1 and 5 both fall back to entry 0.
  const std::size_t index = strikerIndex >= 0 && static_cast<std::size_t>(strikerIndex) < catalogue->size()
                                ? static_cast<std::size_t>(strikerIndex)
                                : 0;
  sprite->sprite = SameSizeAs((*catalogue)[index], sprite->sprite);
}

void StrikerMover::AnimateStrikerHandlerToCenter() {
  animateStrikerDuration = 0;
  animateStriker = true;
}

// The carrom match's turn; in the daily challenge, its own slider gate.
bool StrikerMover::GateOpen() const {
  if (const OfflineGameManager* controller = OfflineGameManager::Instance) return controller->isPlayerTurn;
  const MasterStrikeManager* challenge = MasterStrikeManager::Instance;
  return challenge && challenge->canMoveStriker;
}

glm::vec2 StrikerMover::PointerWorld() const {
  engine::Camera* camera = engine::Camera::main(device());
  if (!camera) return glm::vec2(0.0f);
  const glm::vec2 pointer = device().input().mousePosition();
  return glm::vec2(camera->ScreenToWorldPoint({pointer.x, pointer.y, camera->nearClipPlane}));
}

void StrikerMover::Update() {
  // Runs before Slide, so when a drag overlaps the flight home, the pointer has the last word on
  // the position.
  AnimateHome();
  Slide();
}

void StrikerMover::AnimateHome() {
  if (animateStriker && animateStrikerDuration > animateStrikerEndDuration) {
    animateStriker = false;
  } else if (animateStriker) {
    animateStrikerDuration += static_cast<float>(time().deltaTime);
    const float t = std::clamp(animateStrikerDuration / animateStrikerEndDuration, 0.0f, 1.0f);
    const glm::vec3 from = transform().position();
    transform().SetPosition(from + (end - from) * t);
  }
}

void StrikerMover::Slide() {
  const engine::Input& input = device().input();
  if (input.GetMouseButtonDown(0)) {
    isDragging = false;
    if (auto* physics = device().GetSubsystem<engine::Physics2D>()) {
      // The handle is recognised by name, so the handles of the two sides need different names to
      // be dragged apart.
      if (const engine::Collider2D* hit = physics->OverlapPoint(PointerWorld());
          hit && hit->gameObject().name == gameObject().name) {
        isDragging = true;
        // This happens on the press itself, even if the gate is closed, and lasts until the
        // release below.
        if (engine::CircleCollider2D* touch = strikerCollider.get(); touch && LocksStrikerWhileDragging())
          touch->enabled = false;
      }
    }
  }

  // The gate is asked every frame: if it closes during a drag the handle stops, and it resumes if
  // the gate reopens before the release.
  if (input.GetMouseButton(0) && isDragging && GateOpen()) {
    OnSlid();
    const engine::GameObject* left = leftEnd.get();
    const engine::GameObject* right = rightEnd.get();
    if (left && right) {
      // std::clamp requires the left end's x not to exceed the right end's. With ends at -1.2 and
      // 1.2, a pointer at 2 puts the handle at 1.2.
      const float x =
          std::clamp(PointerWorld().x, left->transform().position().x, right->transform().position().x);
      transform().SetPosition({x, left->transform().position().y, 0.0f});
      // Without a marker the striker takes the handle's y, which the line above has just set to
      // that of the left end.
      const float strikerY =
          strikerPosition.get() ? strikerPosition->transform().position().y : transform().position().y;
      const glm::vec3 movement{x, strikerY, 0.0f};
      if (engine::GameObject* s = striker.get()) {
        const float z = s->transform().position().z;
        s->transform().SetPosition({x, strikerY, z});
      }
      // A held but motionless pointer starts no sound, and a clip already playing is not
      // restarted.
      if (engine::AudioSource* sound = source.get(); sound && !sound->isPlaying() && movement != lastMovement)
        sound->Play();
      lastMovement = movement;
    }
  }

  // Runs for any release while a striker is bound, so the touch area comes back even if no drag
  // was under way. The drag flag is saved before it is cleared, so OnDragEnded follows real drags
  // only.
  if (input.GetMouseButtonUp(0) && striker.get()) {
    const bool ended = isDragging;
    isDragging = false;
    if (engine::CircleCollider2D* touch = strikerCollider.get()) touch->enabled = true;
    if (engine::AudioSource* sound = source.get(); sound && sound->isPlaying()) sound->Stop();
    if (ended) OnDragEnded();
  }
}

}  // namespace carrom
