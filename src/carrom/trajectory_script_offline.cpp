#include "carrom/trajectory_script_offline.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "carrom/help_manager.h"

namespace carrom {

void TrajectoryScriptOffline::Awake() {
  body = gameObject().GetComponent<engine::Rigidbody>();
  collider = gameObject().GetComponent<engine::Collider>();
  if (engine::Transform* hand = transform().GetChild(2)) handGuestureHelp = &hand->gameObject();
}

void TrajectoryScriptOffline::Start() {
  gameManager = device().FindObjectOfType<HelpManager>(/*includeInactive=*/true);
  if (usingHelpGesture) helpGesture = device().FindIncludingInactive(HELP_GESTURE);
  engine::GameObject* holder = device().FindIncludingInactive(TRAJECTORY_DOTS);
  trajectoryDots = holder;
  dots.clear();
  if (!holder) return;
  const glm::vec3 scale = holder->transform().localScale();
  holder->transform().SetLocalScale({initialDotSize, scale.y, initialDotSize});
  const int count = std::clamp(numberOfDots, 0, MAX_DOTS);
  for (int k = 0; k < count; ++k) {
    engine::Transform* child = holder->transform().GetChild(static_cast<std::size_t>(k));
    if (!child) break;
    dots.emplace_back(&child->gameObject());
    if (dotSprite) {
      if (auto* sprite = child->gameObject().GetComponent<engine::SpriteRenderer>())
        sprite->sprite = dotSprite;
    }
  }
}

bool TrajectoryScriptOffline::DotsShown() const {
  const engine::GameObject* holder = trajectoryDots.get();
  return holder && holder->activeSelf();
}

void TrajectoryScriptOffline::ShowDots(bool shown) {
  if (engine::GameObject* holder = trajectoryDots.get()) holder->SetActive(shown);
}

void TrajectoryScriptOffline::ResetDots() {
  for (const engine::Ref<engine::GameObject>& dot : dots) {
    if (engine::GameObject* d = dot.get()) d->transform().SetPosition(glm::vec3(0.0f));
  }
}

void TrajectoryScriptOffline::CastPointerRay() {
  engine::Camera* camera = engine::Camera::main(device());
  engine::Physics3D* physics = device().GetSubsystem<engine::Physics3D>();
  if (!camera || !physics) {
    hit.reset();
    return;
  }
  const glm::vec2 pointer = device().input().mousePosition();
  const glm::vec3 nearPoint = camera->ScreenToWorldPoint({pointer.x, pointer.y, camera->nearClipPlane});
  const glm::vec3 farPoint = camera->ScreenToWorldPoint({pointer.x, pointer.y, camera->farClipPlane});
  const glm::vec3 along = farPoint - nearPoint;
  if (glm::length(along) <= 0.0f) {
    hit.reset();
    return;
  }
  hit = physics->Raycast(nearPoint, glm::normalize(along), RAY_LENGTH, layerMask);
}

void TrajectoryScriptOffline::Update() {
  numberOfDots = std::min(numberOfDots, MAX_DOTS);
  engine::Rigidbody* rb = body.get();
  if (!rb) return;
  const engine::Input& input = device().input();

  CastPointerRay();
  if (input.GetMouseButtonDown(0)) {
    const engine::Collider* pressed = hit ? hit->collider.get() : nullptr;
    ballIsClicked = pressed && !ballIsClicked2 && pressed->gameObject().name == gameObject().name;
    if (ballIsClicked2) ballIsClicked = true;
  }

  // Rest snap: a disc this slow stops dead.
  const glm::vec3 v = rb->velocity();
  if (v.x * v.x + v.z * v.z <= REST_THRESHOLD) {
    if (v != glm::vec3(0.0f)) rb->SetVelocity(glm::vec3(0.0f));
    idleTimer -= static_cast<float>(time().deltaTime);
  } else {
    ResetDots();
    if (DotsShown()) ShowDots(false);
  }
  if (usingHelpGesture && idleTimer <= 0) {
    if (engine::GameObject* gesture = helpGesture.get()) {
      if (auto* a = gesture->GetComponent<engine::Animator>()) a->SetBool("Inactive", true);
    }
  }
  ballPos = transform().position();
  if (changeSpriteAfterStart && dotSprite) {
    for (const engine::Ref<engine::GameObject>& dot : dots) {
      if (engine::GameObject* d = dot.get()) {
        if (auto* sprite = d->GetComponent<engine::SpriteRenderer>()) sprite->sprite = dotSprite;
      }
    }
  }

  const glm::vec3 now = rb->velocity();
  if (input.GetMouseButton(0) && ballIsClicked && ((now.x == 0.0f && now.z == 0.0f) || grabWhileMoving)) {
    ballIsClicked2 = true;
    if (usingHelpGesture) {
      idleTimer = idleTime;
      if (engine::GameObject* gesture = helpGesture.get()) {
        if (auto* a = gesture->GetComponent<engine::Animator>()) a->SetBool("Inactive", false);
      }
    }
    // A drag off every layer keeps the last point the ray found.
    if (hit) fingerPos = glm::vec3(hit->point.x, 0.0f, hit->point.z);
    if (grabWhileMoving) rb->SetVelocity(glm::vec3(0.0f));
    ballFingerDiff = ballPos - fingerPos;
    const float length = glm::length(ballFingerDiff);
    if (length > PULL_CLAMP) ballFingerDiff *= PULL_CLAMP / length;
    shotForce = {ballFingerDiff.x * shootingPowerX, 0.0f, ballFingerDiff.z * shootingPowerY};
    const bool wasShown = DotsShown();
    if (std::sqrt(ballFingerDiff.x * ballFingerDiff.x + ballFingerDiff.z * ballFingerDiff.z) >
        SHOW_THRESHOLD) {
      if (engine::GameObject* hand = handGuestureHelp.get()) hand->SetActive(false);
      ShowDots(true);
    } else {
      ResetDots();
      if (wasShown) {
        if (engine::GameObject* hand = handGuestureHelp.get()) hand->SetActive(true);
        ShowDots(false);
      }
      if (rb->isKinematic) rb->isKinematic = false;
    }
    const auto step = static_cast<float>(time().fixedDeltaTime);
    for (std::size_t k = 0; k < dots.size() && static_cast<int>(k) < numberOfDots; ++k) {
      engine::GameObject* d = dots[k].get();
      if (!d) continue;
      const float t = dotSeparation * static_cast<float>(k) + dotShift;
      d->transform().SetPosition(
          {ballPos.x + shotForce.x * step * t, DOT_HEIGHT, ballPos.z + shotForce.z * step * t});
    }
  }

  if (input.GetMouseButtonUp(0) && ballIsClicked2) {
    ballIsClicked2 = false;
    // A pull of 0.4 or less releases nothing.
    if (!DotsShown()) return;
    ShowDots(false);
    ResetDots();
    rb->SetVelocity(shotForce);
    if (rb->isKinematic) rb->isKinematic = false;
    if (HelpManager* controller = gameManager.get()) controller->PulledPlayer();
    ballIsClicked = false;
  }
}

}  // namespace carrom
