#pragma once
// The striker's own movements and the end of its shot: in to its baseline at a turn's start, back to the
// baseline when the same side plays again, out to its rest point beside the board when the turn passes;
// and, while a shot is in motion, the watch for every puck and the striker to stand exactly still, which
// it reports to the controller. A striker a pocket has taken is brought out a second later.

#include <glm/vec3.hpp>
#include <string_view>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"

namespace carrom {

class OfflineGameManager;

class OfflineStrikerAnimator : public engine::Component {
 public:
  static constexpr float BASELINE_Y = 1.741f;
  static constexpr float PLACED_SCALE = 0.4f;
  static constexpr std::string_view REST_POSITION_TOP = "RestPositionTop";
  static constexpr std::string_view REST_POSITION_BOTTOM = "RestPositionBottom";
  static constexpr std::string_view POCKETED_RESET = "PocketedStrikerReset";

  bool isMasterPlayer = true;  // the bottom striker
  bool isMoving = false;       // a shot is in motion

  bool animateStriker = false;  // back to the baseline
  float animateStrikerDuration = 0;
  float animateStrikerEndDuration = 1;
  bool animateStrikerOut = false;
  float animateStrikerOutDuration = 0;
  float animateStrikerOutEndDuration = 1;
  bool animateStrikerIn = false;
  float animateStrikerInDuration = 0;
  float animateStrikerInEndDuration = 1;

  engine::Ref<engine::Rigidbody2D> body;
  engine::Ref<engine::CircleCollider2D> circleCollider;
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<OfflineGameManager> gamemanager;
  engine::Ref<engine::GameObject> restPositionTop;
  engine::Ref<engine::GameObject> restPositionBottom;

  void MoveStrikerIn();
  void MoveStrikerOut();
  void MoveBackStriker();
  void ResetStrikerColor();
  void EnableOrDisableCollider(bool state);
  void SetStrikerMoving() { isMoving = true; }
  bool AllStoppedMoving() const;

  glm::vec3 BaselinePoint() const { return {0.0f, isMasterPlayer ? -BASELINE_Y : BASELINE_Y, 0.0f}; }
  glm::vec3 RestPoint() const;

  void Awake() override;
  void Start() override;
  void Update() override;

 protected:
  // The shot gate: the carrom match's turn, or the challenge's gate when no match runs.
  void SetGate(bool open) const;
  void Ease(const glm::vec3& target, float elapsed, float length);
};

}  // namespace carrom
