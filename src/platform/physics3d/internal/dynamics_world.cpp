/*
 * Steps into Bullet's discrete step at two points: the owning World refreshes contact properties
 * right before the solver runs, and the sleep decision uses a still time per body. Both overrides
 * run inside stepSimulation, and the sleep pass finds a body's settings through the Handle that
 * World stored as its user pointer.
 */
#include "platform/physics3d/internal/dynamics_world.h"

#include "platform/physics3d/internal/world.h"

namespace engine::physics3d_internal {

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  owner_.BeforeSolve();
  btDiscreteDynamicsWorld::solveConstraints(info);
}

void DynamicsWorld::updateActivationState(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body) continue;
    const auto* handle = static_cast<const Handle*>(body->getUserPointer());
    const btScalar sleepTime = handle && handle->body ? handle->body->sleepTime : btScalar(2);
    int state = body->getActivationState();
    // World gives kinematic bodies DISABLE_DEACTIVATION, so they skip the timer and stay awake.
    if (state != ISLAND_SLEEPING && state != DISABLE_DEACTIVATION) {
      const btScalar lin = body->getLinearSleepingThreshold();
      const btScalar ang = body->getAngularSleepingThreshold();
      if (body->getLinearVelocity().length2() < lin * lin &&
          body->getAngularVelocity().length2() < ang * ang) {
        body->setDeactivationTime(body->getDeactivationTime() + timeStep);
      } else {
        body->setDeactivationTime(0);
        body->setActivationState(ACTIVE_TAG);
      }
    }
    state = body->getActivationState();
    bool wantsSleeping = false;
    if (state == ISLAND_SLEEPING || state == WANTS_DEACTIVATION) {
      wantsSleeping = true;
    } else if (state != DISABLE_DEACTIVATION) {
      // The comparison is strict: with sleepTime 0.5 and steps of 0.125 s, four still steps reach
      // exactly 0.5 and only the fifth makes the body want sleep.
      wantsSleeping = body->getDeactivationTime() > sleepTime;
    }
    if (!wantsSleeping) {
      if (state != DISABLE_DEACTIVATION) body->setActivationState(ACTIVE_TAG);
      continue;
    }
    if (body->isStaticOrKinematicObject()) {
      body->setActivationState(ISLAND_SLEEPING);
      continue;
    }
    // The island manager sends a body to sleep only with its whole island; from then on it is still.
    if (state == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
    if (body->getActivationState() == ISLAND_SLEEPING) {
      body->setLinearVelocity(btVector3(0, 0, 0));
      body->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
}

}  // namespace engine::physics3d_internal
