#pragma once
// The pull-to-shoot gesture on the pitch, which the match's discs and the tutorial's disc share: the
// pointer's ray, the press that picks a disc, the rest snap, the clamped pull, whether it is long enough
// to shoot, and the dotted line along the shot. What a shot does (a kick both devices make, or a local
// velocity) and who sees the dots stay with each component.

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/physics3d.h"
#include "platform/render.h"

namespace core::pitch_aim {

inline constexpr int MAX_DOTS = 40;
inline constexpr float RAY_LENGTH = 1000.0f;
inline constexpr float REST_THRESHOLD = 0.0085f;  // on vx^2 + vz^2
inline constexpr float PULL_CLAMP = 1.5f;
inline constexpr float SHOW_THRESHOLD = 0.4f;
inline constexpr float DOT_HEIGHT = 0.05f;
// The gesture animator's flag: true once the player has left the disc alone for a while.
inline constexpr std::string_view INACTIVE_FLAG = "Inactive";

using Dots = std::vector<engine::Ref<engine::GameObject>>;

// The pointer's ray from the main camera's near plane towards its far plane, against `layerMask`;
// nothing without a camera or 3D physics.
std::optional<engine::RaycastHit> CastPointerRay(engine::Device& device, std::uint32_t layerMask);
// Whether `hit` lands on `disc` (by name: disc names are unique on a device).
bool Picks(const std::optional<engine::RaycastHit>& hit, const engine::GameObject& disc);
// A disc this slow on the grass stops dead, so the end of a shot can be seen; true when it is at rest.
bool SnapToRest(engine::Rigidbody& body);
// From the finger back to the disc's centre, no longer than the longest pull. The disc's height takes part
// in the clamp, as the pull is measured from its centre.
glm::vec3 ClampedPull(const glm::vec3& ballPos, const glm::vec3& fingerPos);
// Whether `pull` is long enough to shoot (on the grass).
bool PullShoots(const glm::vec3& pull);

// The first `count` children of `holder` (at most MAX_DOTS), each given `sprite` when it is set.
Dots TakeDots(engine::GameObject& holder, int count, const engine::Sprite& sprite);
void SetDotSprites(const Dots& dots, const engine::Sprite& sprite);
void ResetDots(const Dots& dots);
// Dot k (below `count`) at `from` + `shotForce` x `step` x (`separation` k + `shift`), on the grass.
void LayDots(const Dots& dots, int count, const glm::vec3& from, const glm::vec3& shotForce, float step,
             float separation, float shift);
// The help gesture's flag, when the gesture and its animator exist.
void SetGestureInactive(engine::GameObject* gesture, bool inactive);

}  // namespace core::pitch_aim
