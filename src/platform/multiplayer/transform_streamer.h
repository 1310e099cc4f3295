#pragma once
// Streams an object's world position and rotation from the owner of its NetworkView to the other
// devices, on the unreliable channel: a late update is dropped, never replayed, and the next one
// corrects it. The owner sends at most `sendRate` times a second and only when the pose changed (with
// a refresh once a second while it stands still, so a lost update does not leave others wrong). Other
// devices glide towards the latest pose; a jump longer than `snapDistance` is taken at once.
//
// Needs a NetworkView on the same object. The client sends every pose that is due in a frame as one
// message (split only when more poses are due than one frame may hold), and that message counts once
// against its stream budget (ClientParameters::streamMessagesPerSecond) and the service's rate limit, so
// forty dots stream at their own rate as cheaply as one. Should the budget still run short, objects that
// miss a turn go first next time.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine::net {

class NetworkView;

class TransformStreamer final : public Component {
 public:
  TransformStreamer() = default;
  ~TransformStreamer() override;

  float sendRate = 20.0f;     // updates per second from the owner
  float smoothing = 15.0f;    // per second: how quickly another device closes the gap to the latest pose
  float snapDistance = 3.0f;  // world units

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class NetworkClient;

  void Detach();
  // From the client, for a stream update that passed the owner and order checks.
  void Receive(const glm::vec3& position, const glm::quat& rotation);
  // The pose to send now, if one is due at `now` seconds.
  std::optional<std::pair<glm::vec3, glm::quat>> Due(double now) const;
  void Sent(double now, const glm::vec3& position, const glm::quat& rotation);

  Ref<NetworkView> view_;
  std::optional<std::pair<glm::vec3, glm::quat>> target_;
  bool wasMine_ = false;
  // Owner side.
  std::uint32_t sequence_ = 0;
  double lastSent_ = -1e9;
  std::optional<std::pair<glm::vec3, glm::quat>> lastSentPose_;
  // Receiver side: the sender and sequence of the latest accepted update.
  int lastSender_ = 0;
  std::uint32_t lastSequence_ = 0;
};

}  // namespace engine::net
