/*
 * Ties the Bullet world's lifetime and stepping to the device. The world is built with the
 * subsystem, and each fixed step hands it the public settings as they stand at that moment.
 */
#include "platform/physics3d/physics3d.h"

#include "platform/engine/device.h"
#include "platform/physics3d/internal/world.h"

namespace engine {

Physics3D::Physics3D() : world_(std::make_unique<physics3d_internal::World>()) {}

Physics3D::~Physics3D() = default;

Physics3D& Physics3D::Ensure(Device& device) {
  if (auto* existing = device.GetSubsystem<Physics3D>()) return *existing;
  return device.AddSubsystem(std::make_unique<Physics3D>());
}

std::optional<RaycastHit> Physics3D::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                             float maxDistance, std::uint32_t layerMask, bool hitTriggers) {
  return world_->Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}

void Physics3D::FixedStep(Device& /*device*/, double step) {
  // Settings and scene changes must reach Bullet before it steps; the reports go out last because
  // the step queues them.
  world_->Configure(gravity, bounceThreshold, solverIterations, step);
  world_->Sync();
  world_->Step();
  world_->DispatchReports();
}

}  // namespace engine
