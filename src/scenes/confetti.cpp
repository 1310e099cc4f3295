/*
 * Sets up a falling-paper effect as one object with a looping particle system, using fixed looks
 * plus the caller's ConfettiSpread for place, width and lifetime, and returns it switched off.
 */
#include "scenes/confetti.h"

#include <string>

#include "platform/render.h"

namespace scenes {

engine::GameObject& CreateConfetti(engine::Device& device, std::string_view name,
                                   const ConfettiSpread& spread) {
  using engine::Color;
  engine::GameObject& confetti = device.CreateGameObject(std::string(name));
  confetti.transform().SetPosition(spread.position);
  auto& burst = confetti.AddComponent<engine::ParticleSystem>();
  burst.looping = true;
  burst.duration = 2.0f;
  // With the default lifetime of 3 seconds, 50 pieces a second keep about 150 in the air.
  burst.rateOverTime = 50;
  burst.startLifetime = spread.lifetime;
  burst.startSpeedMin = 1;
  burst.startSpeedMax = 3;
  burst.startSizeMin = 0.08f;
  burst.startSizeMax = 0.14f;
  burst.aspectRatio = 0.5f;
  burst.spreadAngle = 60;
  burst.direction = {0, -1, 0};
  burst.gravity = {0, -2, 0};
  burst.shapeSize = {spread.width, 0, 0};
  burst.spinMin = -360;
  burst.spinMax = 360;
  burst.startColors = {Color(1, 0.82f, 0.25f), Color(0.95f, 0.3f, 0.25f), Color(1, 1, 1),
                       Color(0.3f, 0.8f, 1)};
  confetti.SetActive(false);
  return confetti;
}

}  // namespace scenes
