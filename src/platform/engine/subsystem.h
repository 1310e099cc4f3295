#pragma once
// A kind that plugs into the device's frame: physics worlds, the renderer, the room client.
// The core calls the hooks at fixed points of the frame order, so the core never depends on a kind.

namespace engine {

class Device;

class Subsystem {
 public:
  virtual ~Subsystem() = default;

  // Frame start: deliver network and platform events (their handlers run here, between frames).
  virtual void PollEvents(Device& /*device*/) {}
  // After every FixedUpdate pass: one simulation step of `step` seconds, then its reports.
  virtual void FixedStep(Device& /*device*/, double /*step*/) {}
  // After Start and before Update: input-driven dispatch such as user-interface pointer events.
  virtual void EarlyUpdate(Device& /*device*/) {}
  // After the end-of-frame work (destroys and scene loads).
  virtual void Draw(Device& /*device*/) {}
  // A new scene has been built and woken.
  virtual void SceneLoaded(Device& /*device*/) {}
};

}  // namespace engine
