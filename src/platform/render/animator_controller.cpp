/*
 * Builds an animator's state machine and looks up its parts by name. The adding methods return the
 * controller, so calls can be chained. Names are not checked when added; states and parameters are
 * matched by name only when looked up, so they may be added in any order.
 */
#include "platform/render/animator_controller.h"

#include <utility>

namespace engine {

AnimatorController& AnimatorController::AddBool(std::string name, bool defaultValue) {
  parameters.push_back({std::move(name), AnimatorParameter::Type::kBool, defaultValue});
  return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string name) {
  parameters.push_back({std::move(name), AnimatorParameter::Type::kTrigger, false});
  return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                                 float speed) {
  states.push_back({std::move(name), std::move(clip), speed});
  return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string from, std::string to,
                                                      std::vector<AnimatorCondition> conditions,
                                                      bool hasExitTime, float exitTime) {
  // Order matters: among transitions of equal rank whose conditions hold, the animator takes the
  // one added first.
  transitions.push_back({std::move(from), std::move(to), std::move(conditions), hasExitTime, exitTime});
  return *this;
}

// With duplicate names the first one added wins. The pointer leads into the controller's own list,
// so it must not outlive the controller.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
  for (const AnimatorState& s : states) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const AnimatorParameter* AnimatorController::FindParameter(std::string_view name) const {
  for (const AnimatorParameter& p : parameters) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// A default name that matches no state falls back to the first state added; null means there are
// no states.
const AnimatorState* AnimatorController::entryState() const {
  if (!defaultState.empty()) {
    if (const AnimatorState* s = FindState(defaultState)) return s;
  }
  return states.empty() ? nullptr : &states.front();
}

}  // namespace engine
