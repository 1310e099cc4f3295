/*
 * Turns a pointer press and drag into a shot direction and draws the dotted preview for it.
 * CastPointerRay finds what lies under the pointer and Picks decides whether that is the given
 * disc. ClampedPull then measures the drag, and PullShoots tells whether it is long enough.
 * TakeDots collects the dot objects once, and LayDots and ResetDots move that same set. No state
 * is kept here; callers hold the dots and the pull.
 */
#include "core/pitch_aim.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace core::pitch_aim {

std::optional<engine::RaycastHit> CastPointerRay(engine::Device& device, std::uint32_t layerMask) {
  engine::Camera* camera = engine::Camera::main(device);
  engine::Physics3D* physics = device.GetSubsystem<engine::Physics3D>();
  if (!camera || !physics) return std::nullopt;
  const glm::vec2 pointer = device.input().mousePosition();
  const glm::vec3 nearPoint = camera->ScreenToWorldPoint({pointer.x, pointer.y, camera->nearClipPlane});
  const glm::vec3 farPoint = camera->ScreenToWorldPoint({pointer.x, pointer.y, camera->farClipPlane});
  const glm::vec3 along = farPoint - nearPoint;
  // Normalizing a zero vector would give NaN components, so coinciding points count as no hit.
  if (glm::length(along) <= 0.0f) return std::nullopt;
  return physics->Raycast(nearPoint, glm::normalize(along), RAY_LENGTH, layerMask);
}

bool Picks(const std::optional<engine::RaycastHit>& hit, const engine::GameObject& disc) {
  const engine::Collider* pressed = hit ? hit->collider.get() : nullptr;
  return pressed && pressed->gameObject().name == disc.name;
}

bool SnapToRest(engine::Rigidbody& body) {
  const glm::vec3 v = body.velocity();
  // The threshold is compared with a squared speed, so rest begins at about 0.092. Vertical speed
  // is not tested, yet it is zeroed too.
  if (v.x * v.x + v.z * v.z > REST_THRESHOLD) return false;
  // Setting an unchanged zero would wake a sleeping body for nothing.
  if (v != glm::vec3(0.0f)) body.SetVelocity(glm::vec3(0.0f));
  return true;
}

glm::vec3 ClampedPull(const glm::vec3& ballPos, const glm::vec3& fingerPos) {
  glm::vec3 pull = ballPos - fingerPos;
  const float length = glm::length(pull);
  // Scaling keeps the direction: a pull of length 3 is multiplied by 0.5 and ends at 1.5.
  if (length > PULL_CLAMP) pull *= PULL_CLAMP / length;
  return pull;
}

bool PullShoots(const glm::vec3& pull) {
  // Height is left out here, so a pull that is mostly vertical does not shoot.
  return std::sqrt(pull.x * pull.x + pull.z * pull.z) > SHOW_THRESHOLD;
}

Dots TakeDots(engine::GameObject& holder, int count, const engine::Sprite& sprite) {
  Dots dots;
  // A negative count gives no dots, and a holder with fewer children ends the loop early.
  const int wanted = std::clamp(count, 0, MAX_DOTS);
  for (int k = 0; k < wanted; ++k) {
    engine::Transform* child = holder.transform().GetChild(static_cast<std::size_t>(k));
    if (!child) break;
    dots.emplace_back(&child->gameObject());
  }
  if (sprite) SetDotSprites(dots, sprite);
  return dots;
}

void SetDotSprites(const Dots& dots, const engine::Sprite& sprite) {
  for (const engine::Ref<engine::GameObject>& dot : dots) {
    if (engine::GameObject* d = dot.get()) {
      if (auto* renderer = d->GetComponent<engine::SpriteRenderer>()) renderer->sprite = sprite;
    }
  }
}

void ResetDots(const Dots& dots) {
  for (const engine::Ref<engine::GameObject>& dot : dots) {
    if (engine::GameObject* d = dot.get()) d->transform().SetPosition(glm::vec3(0.0f));
  }
}

void LayDots(const Dots& dots, int count, const glm::vec3& from, const glm::vec3& shotForce, float step,
             float separation, float shift) {
  for (std::size_t k = 0; k < dots.size() && static_cast<int>(k) < count; ++k) {
    engine::GameObject* dot = dots[k].get();
    if (!dot) continue;
    // With separation 2 and shift 1, dot 3 sits at t = 7. A dot that is gone keeps its number, so
    // the others do not close up.
    const float t = separation * static_cast<float>(k) + shift;
    dot->transform().SetPosition(
        {from.x + shotForce.x * step * t, DOT_HEIGHT, from.z + shotForce.z * step * t});
  }
}

void SetGestureInactive(engine::GameObject* gesture, bool inactive) {
  if (!gesture) return;
  if (auto* animator = gesture->GetComponent<engine::Animator>()) animator->SetBool(INACTIVE_FLAG, inactive);
}

}  // namespace core::pitch_aim
