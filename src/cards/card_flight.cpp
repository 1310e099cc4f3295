#include "cards/card_flight.h"

#include <algorithm>
#include <glm/common.hpp>
#include <utility>

namespace cards {

void CardFlight::FlyTo(const glm::vec3& localTarget, float scale, float seconds,
                       std::function<void()> arrived) {
  from_ = transform().localPosition();
  to_ = localTarget;
  fromScale_ = transform().localScale();
  toScale_ = glm::vec3(scale);
  elapsed_ = 0;
  duration_ = seconds;
  arrived_ = std::move(arrived);
  flying_ = true;
  if (duration_ <= 0) Arrive();
}

void CardFlight::Update() {
  if (!flying_) return;
  elapsed_ += static_cast<float>(time().deltaTime);
  if (elapsed_ >= duration_) {
    Arrive();
    return;
  }
  // Quick at first and settling at the end, like a card slid across felt.
  const float t = elapsed_ / duration_;
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  transform().SetLocalPosition(glm::mix(from_, to_, eased));
  transform().SetLocalScale(glm::mix(fromScale_, toScale_, eased));
}

void CardFlight::Arrive() {
  flying_ = false;
  transform().SetLocalPosition(to_);
  transform().SetLocalScale(toScale_);
  // The call may start the next flight of this very card.
  std::function<void()> arrived = std::move(arrived_);
  arrived_ = nullptr;
  if (arrived) arrived();
}

}  // namespace cards
