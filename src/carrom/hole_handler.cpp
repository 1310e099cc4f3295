/*
 * Captures a tagged object lying in the pocket and hands it to the controller the scene has. The
 * trigger callback uses the collider's own isTrigger flag as the mark of an earlier capture, then
 * changes the object's look, stops its body and reports it last. A match controller takes
 * precedence and receives pucks and striker alike.
 */
#include "carrom/hole_handler.h"

#include "carrom/goaled_puck.h"
#include "carrom/master_strike_manager.h"
#include "carrom/offline_game_manager.h"
#include "carrom/puck_color.h"

namespace carrom {

void HoleHandler::Awake() {
  if (!source) source = gameObject().GetComponent<engine::AudioSource>();
  if (engine::Transform* mark = transform().GetChild(1)) {
    center = mark->position();
  } else {
    center = transform().position();
  }
}

void HoleHandler::OnTriggerStay2D(engine::Collider2D& other) {
  engine::GameObject& object = other.gameObject();
  const bool isPuck = object.tag == PUCK_TAG;
  const bool isStriker = object.tag == STRIKER_TAG;
  if (!isPuck && !isStriker) return;
  auto* collider = object.GetComponent<engine::CircleCollider2D>();
  // Already captured, or a striker that is only placed (or off the board).
  if (!collider || collider->isTrigger) return;

  if (engine::AudioSource* sound = source.get()) sound->Play();
  collider->isTrigger = true;
  if (auto* sprite = object.GetComponent<engine::SpriteRenderer>()) sprite->color = delected;
  const glm::vec3 scale = object.transform().localScale();
  // The amount is subtracted, not multiplied: a scale of 0.50 becomes 0.45 in x and y.
  object.transform().SetLocalScale({scale.x - CAPTURE_SHRINK, scale.y - CAPTURE_SHRINK, 0.0f});
  if (auto* body = object.GetComponent<engine::Rigidbody2D>()) {
    // The challenge's AllPucksStopped waits for a velocity of exactly zero, so a captured body
    // must not keep its old speed.
    body->SetVelocity(glm::vec2(0.0f));
    body->SetAngularVelocity(0.0f);
    body->constraints = engine::RigidbodyConstraints2D::kFreezePosition;
  }
  // Only x and y move to the pocket; z keeps the object's depth.
  object.transform().SetPosition({center.x, center.y, object.transform().position().z});
  collider->enabled = false;

  OfflineGameManager* controller = OfflineGameManager::Instance;
  if (!controller) {
    // The daily challenge counts coins only; a pocketed striker is just brought back.
    if (MasterStrikeManager* challenge = MasterStrikeManager::Instance; challenge && isPuck)
      challenge->GoaledPuck(object);
    return;
  }
  if (isPuck) {
    const auto* colour = object.GetComponent<PuckColor>();
    // A puck without a PuckColor component is reported as white.
    controller->GoaledColor(GoaledPuck(&object, colour ? colour->suit : PuckColor::Color::WHITE));
  } else {
    controller->GoaledColor(GoaledPuck(&object, PuckColor::Color::STRIKER_COLOR));
  }
}

}  // namespace carrom
