/*
 * Plays a controller's states on a game object. Each step takes at most one transition, advances
 * the time in the state, writes the tweened properties and then makes the clip's calls that fell
 * due. Entering a state resolves its tween targets and start values once, and later steps only
 * blend between them. Clip calls run game code that may change the state or destroy the animator,
 * so they come last, and a generation counter shows whether the state was entered anew.
 */
#include "platform/render/animator.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/render/animatable.h"

namespace engine {
namespace {

std::vector<ColorAnimatable*> Coloured(GameObject& object) {
  return object.GetComponents<ColorAnimatable>();
}

// Supplies the start value for a tween that gives none. Alpha comes from a group component first,
// then from the first coloured component, then defaults to 1. With several coloured components,
// the first one's value stands for all of them.
glm::vec4 Read(GameObject& object, TweenProperty property) {
  Transform& t = object.transform();
  switch (property) {
    case TweenProperty::kLocalPosition:
      return glm::vec4(t.localPosition(), 0);
    case TweenProperty::kAnchoredPosition:
      if (auto* rect = object.GetComponent<AnchoredPositionAnimatable>()) {
        const glm::vec2 p = rect->animatedAnchoredPosition();
        return {p.x, p.y, 0, 0};
      }
      return glm::vec4(t.localPosition(), 0);
    case TweenProperty::kLocalScale:
      return glm::vec4(t.localScale(), 0);
    case TweenProperty::kLocalEulerAngles:
      // Angles are rebuilt from a quaternion, so they can differ from those once set: 270 degrees
      // about x reads back as -90. Give an explicit start where the direction of turn matters.
      return glm::vec4(glm::degrees(glm::eulerAngles(t.localRotation())), 0);
    case TweenProperty::kAlpha:
      if (auto* group = object.GetComponent<AlphaAnimatable>()) return {group->animatedAlpha(), 0, 0, 0};
      if (auto list = Coloured(object); !list.empty()) return {list.front()->animatedColor().a, 0, 0, 0};
      return {1, 0, 0, 0};
    case TweenProperty::kColor:
      if (auto list = Coloured(object); !list.empty()) {
        const Color c = list.front()->animatedColor();
        return {c.r, c.g, c.b, c.a};
      }
      return {1, 1, 1, 1};
    case TweenProperty::kActive:
      return {object.activeSelf() ? 1.0f : 0.0f, 0, 0, 0};
  }
  return glm::vec4(0);
}

void Write(GameObject& object, TweenProperty property, const glm::vec4& v) {
  Transform& t = object.transform();
  switch (property) {
    case TweenProperty::kLocalPosition:
      t.SetLocalPosition(glm::vec3(v));
      return;
    case TweenProperty::kAnchoredPosition:
      if (auto* rect = object.GetComponent<AnchoredPositionAnimatable>()) {
        rect->SetAnimatedAnchoredPosition({v.x, v.y});
      } else {
        // Two components are animated here, so the current z is carried over.
        t.SetLocalPosition({v.x, v.y, t.localPosition().z});
      }
      return;
    case TweenProperty::kLocalScale:
      t.SetLocalScale(glm::vec3(v));
      return;
    case TweenProperty::kLocalEulerAngles:
      t.SetLocalRotation(glm::quat(glm::radians(glm::vec3(v))));
      return;
    case TweenProperty::kAlpha:
      if (auto* group = object.GetComponent<AlphaAnimatable>()) {
        group->SetAnimatedAlpha(v.x);
        return;
      }
      for (ColorAnimatable* c : Coloured(object)) c->SetAnimatedColor(c->animatedColor().WithAlpha(v.x));
      return;
    case TweenProperty::kColor:
      for (ColorAnimatable* c : Coloured(object)) c->SetAnimatedColor({v.x, v.y, v.z, v.w});
      return;
    case TweenProperty::kActive:
      // Apply repeats this write on each step after the switch time until the clip settles, so
      // SetActive is called only on a real change.
      if (object.activeSelf() != (v.x > 0.5f)) object.SetActive(v.x > 0.5f);
      return;
  }
}

}  // namespace

// Fills in defaults once per controller. Flags that already have a value keep it, so a new
// controller with the same flag names inherits the current settings.
void Animator::EnsureParameters() {
  if (!controller || parametersOf_ == controller.get()) return;
  parametersOf_ = controller.get();
  for (const AnimatorParameter& p : controller->parameters) {
    if (p.type == AnimatorParameter::Type::kBool && !bools_.contains(p.name)) bools_[p.name] = p.defaultValue;
  }
}

bool Animator::HasParameter(std::string_view name) const {
  return controller && controller->FindParameter(name) != nullptr;
}

void Animator::SetBool(std::string_view name, bool value) {
  EnsureParameters();
  const AnimatorParameter* p = controller ? controller->FindParameter(name) : nullptr;
  if (!p || p->type != AnimatorParameter::Type::kBool) {
    device().log().debug("animator on '{}' has no flag '{}'", gameObject().name, name);
    return;
  }
  bools_[std::string(name)] = value;
}

bool Animator::GetBool(std::string_view name) const {
  // This const method cannot fill in defaults, so a flag not stored yet falls back to the
  // controller's default. Unknown names and triggers read as false.
  auto it = bools_.find(name);
  if (it != bools_.end()) return it->second;
  const AnimatorParameter* p = controller ? controller->FindParameter(name) : nullptr;
  return p && p->type == AnimatorParameter::Type::kBool && p->defaultValue;
}

void Animator::SetTrigger(std::string_view name) {
  const AnimatorParameter* p = controller ? controller->FindParameter(name) : nullptr;
  if (!p || p->type != AnimatorParameter::Type::kTrigger) {
    device().log().debug("animator on '{}' has no trigger '{}'", gameObject().name, name);
    return;
  }
  // A trigger stays set until a transition that tests it is taken or ResetTrigger is called;
  // setting it twice counts once.
  triggers_.insert(std::string(name));
}

void Animator::ResetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) triggers_.erase(it);
}

const std::string& Animator::currentStateName() const {
  return stateName_;
}

float Animator::normalizedTime() const {
  if (!state_ || !state_->clip) return 0;
  const float length = state_->clip->length();
  // Not wrapped for looping clips: 5 seconds into a 2 second loop gives 2.5. A clip of zero length
  // counts as finished.
  return length > 0 ? stateTime_ / length : 1.0f;
}

void Animator::Play(std::string_view stateName) {
  if (!controller) return;
  if (const AnimatorState* s = controller->FindState(stateName)) Enter(s);
}

void Animator::Enter(const AnimatorState* state) {
  // Raised even when the same state is entered again, so that Fire stops making calls for the
  // earlier playthrough.
  ++generation_;
  state_ = state;
  stateName_ = state ? state->name : std::string();
  stateTime_ = 0;
  entered_ = true;
  settled_ = false;
  running_.clear();
  if (!state || !state->clip) return;
  for (const Tween& tween : state->clip->tweens) {
    GameObject* target = &gameObject();
    if (!tween.target.empty()) {
      Transform* found = transform().Find(tween.target);
      if (!found) {
        device().log().debug("animation '{}' on '{}' finds no '{}'", state->clip->name, gameObject().name,
                             tween.target);
        continue;
      }
      target = &found->gameObject();
    }
    // Keeps a pointer to the tween itself, so the clip's tween list must not change while the
    // state plays.
    running_.push_back(
        {&tween, Ref<GameObject>(target), tween.from ? *tween.from : Read(*target, tween.property)});
  }
}

// All conditions must hold, and an empty list holds at once. An unknown parameter blocks the
// transition. The caller must have checked that there is a controller.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
  for (const AnimatorCondition& c : transition.conditions) {
    const AnimatorParameter* p = controller->FindParameter(c.parameter);
    if (!p) return false;
    bool value = false;
    if (p->type == AnimatorParameter::Type::kTrigger) {
      value = triggers_.contains(c.parameter);
    } else {
      value = GetBool(c.parameter);
    }
    if (value != (c.mode == AnimatorCondition::Mode::kIf)) return false;
  }
  return true;
}

const AnimatorTransition* Animator::FindTransition() const {
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& t : controller->transitions) {
      const bool fromAny = t.from == AnimatorController::kAnyState;
      // The first pass looks only at any-state transitions, so they win over those of the current
      // state; within a pass, list order decides.
      if (pass == 0 ? !fromAny : fromAny) continue;
      if (!fromAny && t.from != stateName_) continue;
      // Without this, an any-state transition whose flag stays set would restart its own target on
      // every step.
      if (fromAny && t.to == stateName_) continue;
      if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
      if (ConditionsHold(t)) return &t;
    }
  }
  return nullptr;
}

void Animator::Apply(float time) {
  for (const Running& r : running_) {
    GameObject* target = r.target.get();
    if (!target) continue;
    const Tween& tween = *r.tween;
    // With delay 0.2 and duration 0.5, time 0.45 gives 0.5. Before the delay the clamp holds
    // progress at 0, so the start value is already being written. Zero duration jumps at the delay
    // and avoids a division by zero.
    float t =
        tween.duration > 0 ? (time - tween.delay) / tween.duration : (time >= tween.delay ? 1.0f : 0.0f);
    t = std::clamp(t, 0.0f, 1.0f);
    if (tween.property == TweenProperty::kActive) {
      if (t >= 1.0f) Write(*target, tween.property, tween.to);
      continue;
    }
    Write(*target, tween.property, glm::mix(r.from, tween.to, ApplyEase(tween.ease, t)));
  }
}

// Makes the calls due after `previous` and up to and including `now`, so consecutive steps neither
// repeat nor skip one.
void Animator::Fire(float previous, float now) {
  const AnimationClip& clip = *state_->clip;
  const float length = clip.length();
  const std::uint64_t generation = generation_;
  Ref<Animator> self(this);
  auto call = [&](const ClipCall& f) {
    if (!f) return true;
    f(gameObject());
    // The call may have destroyed the animator or moved it to another state.
    return self && generation == generation_;
  };
  if (!clip.loop || length <= 0) {
    for (const ClipEvent& e : clip.events) {
      if (e.time > previous && e.time <= now && !call(e.call)) return;
    }
    if (previous < length && now >= length) call(clip.onEnd);
    return;
  }
  // Looping: walk the cycles between the two times.
  const float start = std::max(previous, 0.0f);
  // For length 0.5, an event at 0.2, and times 0.4 to 1.3, cycles 0 to 2 are walked: end at 0.5,
  // event at 0.7, end at 1.0, event at 1.2.
  const auto firstCycle = static_cast<long>(std::floor(start / length));
  const auto lastCycle = static_cast<long>(std::floor(now / length));
  for (long cycle = firstCycle; cycle <= lastCycle; ++cycle) {
    const float base = static_cast<float>(cycle) * length;
    for (const ClipEvent& e : clip.events) {
      const float at = base + e.time;
      if (at > previous && at <= now && !call(e.call)) return;
    }
    const float end = base + length;
    if (end > previous && end <= now && !call(clip.onEnd)) return;
  }
}

void Animator::Start() {
  EnsureParameters();
  // A state chosen by Play before Start is kept.
  if (controller && !state_) Enter(controller->entryState());
}

void Animator::Step(float seconds) {
  if (!controller) return;
  EnsureParameters();
  if (!state_) Enter(controller->entryState());
  if (const AnimatorTransition* t = FindTransition()) {
    // Uses up the triggers that led here, so that each causes one transition; flags are
    // unaffected.
    for (const AnimatorCondition& c : t->conditions) ResetTrigger(c.parameter);
    Enter(controller->FindState(t->to));
  }
  if (!state_ || !state_->clip) {
    entered_ = false;
    return;
  }
  const AnimationClip& clip = *state_->clip;
  const float length = clip.length();
  // -1 lets an event at time 0 pass the strict "after previous" test on the first step.
  const float previous = entered_ ? -1.0f : stateTime_;
  stateTime_ += seconds * speed * state_->speed;
  entered_ = false;
  if (!settled_) {
    // Only the time used for blending is wrapped; stateTime_ keeps growing so that Fire can count
    // cycles.
    Apply(clip.loop && length > 0 ? std::fmod(stateTime_, length) : stateTime_);
    // A finished clip stops writing, so game code may take the properties over.
    if (!clip.loop && stateTime_ >= length) settled_ = true;
  }
  // Must stay last: the calls see the values just written, and the animator may no longer exist
  // afterwards.
  Fire(previous, stateTime_);
}

void Animator::Update() {
  const std::int64_t frame = time().frameCount;
  // A gap in frame numbers means updates were paused: last 10 and now 12 restarts, while 11
  // continues. -1 marks an animator not updated before.
  if (controller && lastUpdateFrame_ >= 0 && frame > lastUpdateFrame_ + 1) Enter(controller->entryState());
  lastUpdateFrame_ = frame;
  Step(static_cast<float>(time().deltaTime));
}

}  // namespace engine
