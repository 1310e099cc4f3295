#pragma once
// A card on its way across the table: moves its object's local position and scale to a target over a
// number of seconds of game time, then calls back once. A new flight replaces one still under way (whose
// call is then never made). Destroying the card ends the flight silently.

#include <functional>
#include <glm/vec3.hpp>

#include "platform/engine.h"

namespace cards {

class CardFlight : public engine::Component {
 public:
  // Flies to `localTarget` (in the parent's space) and `scale`, arriving after `seconds`.
  void FlyTo(const glm::vec3& localTarget, float scale, float seconds, std::function<void()> arrived = {});
  bool flying() const { return flying_; }

  void Update() override;

 private:
  void Arrive();

  bool flying_ = false;
  glm::vec3 from_{0.0f};
  glm::vec3 to_{0.0f};
  glm::vec3 fromScale_{1.0f};
  glm::vec3 toScale_{1.0f};
  float elapsed_ = 0;
  float duration_ = 0;
  std::function<void()> arrived_;
};

}  // namespace cards
