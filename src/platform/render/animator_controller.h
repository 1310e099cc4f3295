#pragma once
// The state machine an animator runs, as scene data: parameters (flags and triggers), states that play a
// clip, and transitions between them.
//
//   auto fade = std::make_shared<engine::AnimatorController>();
//   fade->AddTrigger("fade");
//   fade->AddState("Idle");
//   fade->AddState("Fade", fadeClip);
//   fade->AddTransition(engine::AnimatorController::kAnyState, "Fade", {{"fade"}});
//   fade->AddTransition("Fade", "Idle", {}, /*hasExitTime=*/true);

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/animation_clip.h"

namespace engine {

struct AnimatorParameter {
  enum class Type { kBool, kTrigger };
  std::string name;
  Type type = Type::kBool;
  bool defaultValue = false;
};

struct AnimatorCondition {
  enum class Mode { kIf, kIfNot };  // a trigger is only ever tested with kIf
  std::string parameter;
  Mode mode = Mode::kIf;
};

struct AnimatorTransition {
  std::string from;  // kAnyState: from whatever state is playing (but never into itself)
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold; triggers used are consumed
  bool hasExitTime = false;                   // also wait until the state's clip reached exitTime
  float exitTime = 1.0f;                      // fraction of the clip's length
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // none: the state holds still
  float speed = 1.0f;
};

class AnimatorController {
 public:
  static constexpr std::string_view kAnyState = "";

  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  // Transitions are tested in this order, those from kAnyState first; one fires per frame at most.
  std::vector<AnimatorTransition> transitions;
  // Empty: the first state.
  std::string defaultState;

  AnimatorController& AddBool(std::string name, bool defaultValue = false);
  AnimatorController& AddTrigger(std::string name);
  AnimatorController& AddState(std::string name, std::shared_ptr<const AnimationClip> clip = nullptr,
                               float speed = 1.0f);
  AnimatorController& AddTransition(std::string from, std::string to,
                                    std::vector<AnimatorCondition> conditions, bool hasExitTime = false,
                                    float exitTime = 1.0f);

  const AnimatorState* FindState(std::string_view name) const;
  const AnimatorParameter* FindParameter(std::string_view name) const;
  const AnimatorState* entryState() const;
};

}  // namespace engine
