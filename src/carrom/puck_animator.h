#pragma once
// The small flights of one carrom puck (and of the queen's token): back into play, to a side's badge when
// it scores, and the token's flight to where it rests beside the score. It also clicks when the puck
// touches another body, louder for a harder hit.
//
// Each flight eases towards its target: every frame the object moves the fraction elapsed / length of the
// way that remains, so it lands exactly on the target on the frame the length is reached.

#include <glm/vec3.hpp>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"

namespace carrom {

class PuckAnimator : public engine::Component {
 public:
  static constexpr float RETURN_SCALE = 0.45f;
  static constexpr float SCORE_SCALE = 0.6f;
  // Relative speed of a contact that clicks at full volume.
  static constexpr float FULL_VOLUME_SPEED = 10.0f;

  glm::vec3 end{0.0f};
  glm::vec3 queenend{0.0f};
  engine::Ref<engine::AudioSource> source;
  bool audioEnabled = true;

  bool animateStriker = false;  // the return flight
  float animateStrikerDuration = 0;
  float animateStrikerEndDuration = 1;
  bool animatePuck = false;  // the score flight
  float animatePuckDuration = 0;
  float animatePuckEndDuration = 1;
  bool animateQueenPuck = false;
  float animateQueenPuckDuration = 0;
  float animateQueenPuckEndDuration = 1;

  // Back into play at `target`: solid again once it lands.
  void AnimatePuck(const glm::vec3& target);
  // To a badge; the object is destroyed when it lands.
  void AnimatePuckToScore(const glm::vec3& target);
  // The queen token to its resting point in the board plane; it stays there.
  void AnimateQueen(const glm::vec3& target);

  void Awake() override;
  void Update() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

 private:
  void Ease(const glm::vec3& target, float elapsed, float length);

  engine::Ref<engine::CircleCollider2D> collider_;
  engine::Ref<engine::SpriteRenderer> renderer_;
  engine::Ref<engine::Rigidbody2D> body_;
};

}  // namespace carrom
