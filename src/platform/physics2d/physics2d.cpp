/*
 * Fronts the 2D simulation for the device: queries and layer rules pass straight to the internal
 * World, and FixedStep drives it. The settings are plain fields handed over at the start of each
 * step, so an edit takes effect at the next one.
 */
#include "platform/physics2d/physics2d.h"

#include "platform/engine/device.h"
#include "platform/physics2d/internal/world.h"

namespace engine {

Physics2D::Physics2D() : world_(std::make_unique<physics2d_internal::World>()) {}

// Defined here because the unique_ptr needs the complete World type to delete it.
Physics2D::~Physics2D() = default;

Physics2D& Physics2D::Ensure(Device& device) {
  if (auto* existing = device.GetSubsystem<Physics2D>()) return *existing;
  return device.AddSubsystem(std::make_unique<Physics2D>());
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  world_->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) const {
  return world_->GetIgnoreLayerCollision(layerA, layerB);
}

Collider2D* Physics2D::OverlapPoint(const glm::vec2& point, std::uint32_t layerMask) {
  const auto hits = world_->OverlapPoint(point, layerMask, true);
  return hits.empty() ? nullptr : hits.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(const glm::vec2& point, std::uint32_t layerMask) {
  return world_->OverlapPoint(point, layerMask, false);
}

std::optional<RaycastHit2D> Physics2D::Raycast(const glm::vec2& origin, const glm::vec2& direction,
                                               float distance, std::uint32_t layerMask, bool hitTriggers) {
  return world_->Raycast(origin, direction, distance, layerMask, hitTriggers);
}

void Physics2D::FixedStep(Device& /*device*/, double step) {
  // Configure comes first because Sync uses the step length for kinematic moves. Sync must precede
  // Step so that scene edits are simulated.
  world_->Configure(gravity, velocityThreshold, velocityIterations, positionIterations, step);
  world_->Sync();
  world_->Step();
  world_->DispatchReports();
}

}  // namespace engine
