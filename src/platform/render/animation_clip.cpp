/*
 * Builds the tweens an animator clip is made of, shapes their progress over time and works out how
 * long a clip runs. The factories pack typed start and end values into one four-float form, with
 * unused components set to zero, so the same playback code can blend any property. A start value
 * that was not given stays absent, and the animator then reads it from the target on entering the
 * state.
 */
#include "platform/render/animation_clip.h"

#include <algorithm>
#include <utility>

namespace engine {

// Turns linear progress into eased progress. Input is clamped to 0..1 and every curve maps 0 to 0
// and 1 to 1, so a finished tween lands on its end value. kInOutQuad joins two parabolas at the
// midpoint: 0.25 gives 0.125 and 0.75 gives 0.875.
float ApplyEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::kLinear:
      return t;
    case Ease::kInQuad:
      return t * t;
    case Ease::kOutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::kInOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::kOutBack: {
      // Overshoots slightly before settling, for pop-in panels.
      constexpr float c1 = 1.70158f;
      constexpr float c3 = c1 + 1.0f;
      // u runs from -1 to 0, so both terms vanish at the end. Halfway, u is -0.5 and the result is
      // about 1.088, already past the target.
      const float u = t - 1.0f;
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

namespace {

Tween Make(std::string target, TweenProperty property, std::optional<glm::vec4> from, glm::vec4 to,
           float duration, float delay, Ease ease) {
  Tween t;
  t.target = std::move(target);
  t.property = property;
  t.from = from;
  t.to = to;
  t.duration = duration;
  t.delay = delay;
  t.ease = ease;
  return t;
}

std::optional<glm::vec4> Widen(const std::optional<glm::vec3>& v) {
  return v ? std::optional<glm::vec4>(glm::vec4(*v, 0.0f)) : std::nullopt;
}

}  // namespace

Tween Tween::LocalPosition(std::string target, std::optional<glm::vec3> from, glm::vec3 to, float duration,
                           float delay, Ease ease) {
  return Make(std::move(target), TweenProperty::kLocalPosition, Widen(from), glm::vec4(to, 0), duration,
              delay, ease);
}

Tween Tween::AnchoredPosition(std::string target, std::optional<glm::vec2> from, glm::vec2 to, float duration,
                              float delay, Ease ease) {
  const std::optional<glm::vec4> start =
      from ? std::optional<glm::vec4>(glm::vec4(from->x, from->y, 0, 0)) : std::nullopt;
  return Make(std::move(target), TweenProperty::kAnchoredPosition, start, glm::vec4(to.x, to.y, 0, 0),
              duration, delay, ease);
}

Tween Tween::Scale(std::string target, std::optional<glm::vec3> from, glm::vec3 to, float duration,
                   float delay, Ease ease) {
  return Make(std::move(target), TweenProperty::kLocalScale, Widen(from), glm::vec4(to, 0), duration, delay,
              ease);
}

Tween Tween::Rotation(std::string target, std::optional<glm::vec3> from, glm::vec3 to, float duration,
                      float delay, Ease ease) {
  return Make(std::move(target), TweenProperty::kLocalEulerAngles, Widen(from), glm::vec4(to, 0), duration,
              delay, ease);
}

Tween Tween::Alpha(std::string target, std::optional<float> from, float to, float duration, float delay,
                   Ease ease) {
  const std::optional<glm::vec4> start =
      from ? std::optional<glm::vec4>(glm::vec4(*from, 0, 0, 0)) : std::nullopt;
  return Make(std::move(target), TweenProperty::kAlpha, start, glm::vec4(to, 0, 0, 0), duration, delay, ease);
}

Tween Tween::Tint(std::string target, std::optional<Color> from, Color to, float duration, float delay,
                  Ease ease) {
  const std::optional<glm::vec4> start =
      from ? std::optional<glm::vec4>(glm::vec4(from->r, from->g, from->b, from->a)) : std::nullopt;
  return Make(std::move(target), TweenProperty::kColor, start, glm::vec4(to.r, to.g, to.b, to.a), duration,
              delay, ease);
}

// A switch, not a blend: with zero duration, progress jumps from 0 to 1 at the time `at`, which is
// stored as the delay.
Tween Tween::Active(std::string target, bool shown, float at) {
  return Make(std::move(target), TweenProperty::kActive, std::nullopt,
              glm::vec4(shown ? 1.0f : 0.0f, 0, 0, 0), 0.0f, at, Ease::kLinear);
}

float AnimationClip::length() const {
  // An override wins even when it is shorter than the tweens, and a negative one counts as zero.
  if (lengthOverride) return std::max(0.0f, *lengthOverride);
  float longest = 0;
  // Tweens ending at 0.5 and 0.7 with an event at 1.0 give 1.0; a clip with neither tweens nor
  // events has length 0.
  for (const Tween& t : tweens) longest = std::max(longest, t.end());
  for (const ClipEvent& e : events) longest = std::max(longest, e.time);
  return longest;
}

}  // namespace engine
