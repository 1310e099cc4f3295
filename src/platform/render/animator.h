#pragma once
// Runs an AnimatorController on its object: keeps the parameters, follows transitions, plays each state's
// clip (writing its tweened properties every frame until the clip has ended) and makes the clip's calls.
//
// Showing the object again after it was hidden (or enabling the animator again) restarts the entry state,
// keeping the parameters, so a panel's entrance animation plays every time it is shown. Setting an unknown
// parameter does nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/render/animator_controller.h"

namespace engine {

class Animator : public Component {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> stateMachine)
      : controller(std::move(stateMachine)) {}

  std::shared_ptr<const AnimatorController> controller;
  float speed = 1.0f;

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;

  // Switches to a state at once, from its start.
  void Play(std::string_view stateName);
  const std::string& currentStateName() const;
  bool IsInState(std::string_view stateName) const { return currentStateName() == stateName; }
  // Time in the current state over its clip's length (0 for a state without clip).
  float normalizedTime() const;

  void Start() override;
  void Update() override;

  // Runs the state machine for `seconds` now: what one frame of that length would do.
  void Step(float seconds);

 private:
  struct Running {
    const Tween* tween;
    Ref<GameObject> target;
    glm::vec4 from;
  };
  void EnsureParameters();
  void Enter(const AnimatorState* state);
  const AnimatorTransition* FindTransition() const;
  bool ConditionsHold(const AnimatorTransition& transition) const;
  void Apply(float time);
  void Fire(float previous, float now);

  std::map<std::string, bool, std::less<>> bools_;
  std::set<std::string, std::less<>> triggers_;
  const AnimatorController* parametersOf_ = nullptr;
  const AnimatorState* state_ = nullptr;
  std::string stateName_;
  float stateTime_ = 0;
  bool entered_ = false;  // the state's start has not been applied yet
  bool settled_ = false;  // the clip ended and its final values were written
  std::uint64_t generation_ = 0;
  std::int64_t lastUpdateFrame_ = -1;
  std::vector<Running> running_;
};

}  // namespace engine
