#pragma once
// Bullet's discrete world with two hooks of ours.

#include <btBulletDynamicsCommon.h>

namespace engine::physics3d_internal {

class World;

class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  DynamicsWorld(World& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* configuration)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), owner_(owner) {}

 protected:
  // Contact friction and bounciness, and fixed friction axes, are set just before the solver runs.
  void solveConstraints(btContactSolverInfo& info) override;
  // Bullet's own sleep rule, except that the still time before sleep is the body's, not Bullet's
  // process-wide one. A body whose island has gone to sleep has its velocities set to exactly zero.
  void updateActivationState(btScalar timeStep) override;

 private:
  World& owner_;
};

}  // namespace engine::physics3d_internal
