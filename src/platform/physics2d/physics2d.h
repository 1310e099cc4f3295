#pragma once
// The device's 2D physics world (Box2D).
//
// One world per device, added by the app (or a test) with device.AddSubsystem(std::make_unique<Physics2D>())
// or by Ensure on first use. Every fixed step runs one Box2D step of the fixed time h; Box2D's contact
// callbacks are only queued during the step (the world is locked then), and after it the bodies'
// poses are written to their transforms and the reports are delivered: trigger exits, enters, stays,
// then collision enters, each in a fixed order so runs repeat. A pair that touches and separates
// within one step reports its enter (and, for a trigger, its exit).

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/subsystem.h"
#include "platform/physics2d/collision2d.h"

namespace engine {

class Collider2D;
class Device;
namespace physics2d_internal {
class World;
}

class Physics2D final : public Subsystem {
 public:
  static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

  Physics2D();
  ~Physics2D() override;
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  static Physics2D& Ensure(Device& device);

  // Settings, read at every step.
  glm::vec2 gravity{0.0f, 0.0f};
  // Contacts approaching slower than this do not bounce. Box2D's default of 1 unit per second is far
  // too coarse for a carrom board, where pucks meet gently and must still click apart.
  float velocityThreshold = 1.0f;
  int velocityIterations = 8;
  int positionIterations = 3;

  // Colliders on these two layers neither touch nor report each other (queries still see both).
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;

  // The collider whose shape contains `point` on a layer in `layerMask` (bit n = GameObject::layer n),
  // triggers included; of several, the one whose object has the lowest z, then the earliest made.
  // Null when there is none. Edges contain no point.
  Collider2D* OverlapPoint(const glm::vec2& point, std::uint32_t layerMask = kAllLayers);
  std::vector<Collider2D*> OverlapPointAll(const glm::vec2& point, std::uint32_t layerMask = kAllLayers);

  // The nearest collider hit by the ray within `distance` (at most 1e5) on the masked layers. A ray
  // that starts inside a shape does not hit it.
  std::optional<RaycastHit2D> Raycast(const glm::vec2& origin, const glm::vec2& direction,
                                      float distance = 1e5f, std::uint32_t layerMask = kAllLayers,
                                      bool hitTriggers = true);

  void FixedStep(Device& device, double step) override;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  std::unique_ptr<physics2d_internal::World> world_;
};

}  // namespace engine
