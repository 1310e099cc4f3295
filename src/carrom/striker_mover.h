#pragma once
// The baseline slider of one side: a handle beside the board that the player drags sideways, the bound
// striker following it along its baseline. Dragging it takes the striker's touch area away, so the
// striker cannot be aimed until the pointer is released. After a judged shot and when the turn passes
// the controller sends it home to the middle of its strip.

#include <glm/vec3.hpp>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"

namespace carrom {

class StrikerMover : public engine::Component {
 public:
  engine::Ref<engine::GameObject> leftEnd;  // x range and the slider's y
  engine::Ref<engine::GameObject> rightEnd;
  engine::Ref<engine::GameObject> strikerPosition;  // its y is the striker's y while it follows
  glm::vec3 end{0.0f};                              // home, captured at creation: (0, y, z)
  engine::Ref<engine::AudioSource> source;          // the slide sound
  engine::Ref<engine::GameObject> striker;
  engine::Ref<engine::CircleCollider2D> strikerCollider;  // the striker's touch area
  bool isDragging = false;
  glm::vec3 lastMovement{0.0f};
  bool animateStriker = false;  // the return home
  float animateStrikerDuration = 0;
  float animateStrikerEndDuration = 1;

  // Binds the striker and wears design `strikerIndex` of the striker catalogue (entry 0 when outside it).
  void SetStriker(engine::GameObject* boundStriker, int strikerIndex);
  void AnimateStrikerHandlerToCenter();

  void Awake() override;
  void Update() override;

 protected:
  // What a variant of the slider changes (the tutorial's has no gate and tells its lesson).
  // Whether the player may slide now.
  virtual bool GateOpen() const;
  // Whether a drag takes the striker's touch area away until the pointer is released.
  virtual bool LocksStrikerWhileDragging() const { return true; }
  // Each frame the striker follows a drag.
  virtual void OnSlid() {}
  // A release that ends a drag.
  virtual void OnDragEnded() {}

  void AnimateHome();
  // Press, drag and release.
  void Slide();

 private:
  glm::vec2 PointerWorld() const;
};

}  // namespace carrom
