#pragma once
// One pocket of the carrom board. A puck or the striker that stays inside the pocket's trigger area for a
// physics step is captured: frozen at the pocket's centre, dimmed, taken out of the physics, and reported
// to the running carrom controller. A captured object's collider is a trigger and then disabled, so no
// pocket ever reports it twice; the controller decides what becomes of it.

#include <glm/vec3.hpp>
#include <string_view>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"

namespace carrom {

class HoleHandler : public engine::Component {
 public:
  static constexpr std::string_view PUCK_TAG = "Puck";
  static constexpr std::string_view STRIKER_TAG = "Player";
  // A captured object shrinks by this much of its scale.
  static constexpr float CAPTURE_SHRINK = 0.05f;

  engine::Color delected = engine::Color(0.55f, 0.55f, 0.55f, 0.85f);  // the tint of a captured object
  engine::Ref<engine::AudioSource> source;
  glm::vec3 center{0.0f};  // the capture point: the pocket's second child, taken at creation

  void Awake() override;
  void OnTriggerStay2D(engine::Collider2D& other) override;
};

}  // namespace carrom
