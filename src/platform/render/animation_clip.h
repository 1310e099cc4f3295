#pragma once
// Animation clips as scene data: short tweens of a property of the animated object or of an object below
// it, and calls at given times or at the clip's end.
//
//   auto close = std::make_shared<engine::AnimationClip>();
//   close->tweens.push_back(engine::Tween::AnchoredPosition("Left", {-720, 0}, {0, 0}, 0.5f));
//   close->onEnd = [](engine::GameObject& object) { ... };

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/color.h"

namespace engine {

class GameObject;

enum class TweenProperty {
  kLocalPosition,     // xyz
  kAnchoredPosition,  // xy of a user-interface rectangle (local position xy for other objects)
  kLocalScale,        // xyz
  kLocalEulerAngles,  // xyz, degrees
  kAlpha,             // x: a canvas group's alpha if present, else the alpha of every coloured component
  kColor,             // rgba of every coloured component (images, texts, sprite renderers)
  kActive,            // x > 0.5 shows the target; switched when the tween completes
};

enum class Ease { kLinear, kInQuad, kOutQuad, kInOutQuad, kOutBack };

float ApplyEase(Ease ease, float t);

struct Tween {
  std::string target;  // path below the animated object; empty for the object itself
  TweenProperty property = TweenProperty::kLocalPosition;
  std::optional<glm::vec4> from;  // absent: the value the property had when the state was entered
  glm::vec4 to{0.0f};
  float delay = 0.0f;
  float duration = 0.25f;
  Ease ease = Ease::kOutQuad;

  float end() const { return delay + duration; }

  static Tween LocalPosition(std::string target, std::optional<glm::vec3> from, glm::vec3 to, float duration,
                             float delay = 0.0f, Ease ease = Ease::kOutQuad);
  static Tween AnchoredPosition(std::string target, std::optional<glm::vec2> from, glm::vec2 to,
                                float duration, float delay = 0.0f, Ease ease = Ease::kOutQuad);
  static Tween Scale(std::string target, std::optional<glm::vec3> from, glm::vec3 to, float duration,
                     float delay = 0.0f, Ease ease = Ease::kOutQuad);
  static Tween Rotation(std::string target, std::optional<glm::vec3> from, glm::vec3 to, float duration,
                        float delay = 0.0f, Ease ease = Ease::kLinear);
  static Tween Alpha(std::string target, std::optional<float> from, float to, float duration,
                     float delay = 0.0f, Ease ease = Ease::kLinear);
  static Tween Tint(std::string target, std::optional<Color> from, Color to, float duration,
                    float delay = 0.0f, Ease ease = Ease::kLinear);
  static Tween Active(std::string target, bool shown, float at = 0.0f);
};

// Called with the animator's own object.
using ClipCall = std::function<void(GameObject& animatorObject)>;

struct ClipEvent {
  float time = 0.0f;
  ClipCall call;
};

struct AnimationClip {
  std::string name;
  std::vector<Tween> tweens;
  std::vector<ClipEvent> events;
  // Runs when a playthrough reaches the clip's length (every cycle of a looping clip).
  ClipCall onEnd;
  bool loop = false;
  // Longest tween end or event time, unless set explicitly.
  std::optional<float> lengthOverride;

  float length() const;
};

}  // namespace engine
