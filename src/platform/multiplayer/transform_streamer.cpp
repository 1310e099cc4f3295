#include "platform/multiplayer/transform_streamer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/log.h"
#include "platform/multiplayer/network_view.h"

namespace engine::net {

namespace {
// The pose is sent again after this long without a change, so a lost update is corrected.
constexpr double kRefreshSeconds = 1.0;
// World units per second: the slowest a receiver closes the last of a gap.
constexpr float kMinimumSpeed = 0.25f;
}  // namespace

TransformStreamer::~TransformStreamer() {
  Detach();
}

void TransformStreamer::Awake() {
  NetworkView* view = gameObject().GetComponent<NetworkView>();
  if (view == nullptr) {
    device().log().error("TransformStreamer on '{}' needs a NetworkView on the same object",
                         gameObject().path());
    return;
  }
  if (view->streamer_ != nullptr && view->streamer_ != this) {
    device().log().error("'{}' has two TransformStreamers; the second one does nothing", gameObject().path());
    return;
  }
  view->streamer_ = this;
  view_ = view;
}

void TransformStreamer::OnDestroy() {
  Detach();
}

void TransformStreamer::Detach() {
  // The view may have died first (components of one object die together): the Ref says so.
  if (NetworkView* view = view_.get(); view != nullptr && view->streamer_ == this) view->streamer_ = nullptr;
  view_.reset();
}

void TransformStreamer::Update() {
  NetworkView* view = view_.get();
  if (view == nullptr || !target_) return;
  if (view->isMine()) {
    target_.reset();  // the owner's own pose is the truth
    return;
  }
  Transform& t = transform();
  const auto& [position, rotation] = *target_;
  const glm::vec3 current = t.position();
  const float gap = glm::distance(current, position);
  const float dt = static_cast<float>(time().deltaTime);
  // The share of the remaining gap closed this frame: exponential, so it eases in, with a floor on the
  // speed so that it lands exactly instead of creeping ever closer.
  float share = 1.0f - std::exp(-smoothing * dt);
  if (gap > 0.0f) share = std::max(share, kMinimumSpeed * dt / gap);
  const bool turned = std::abs(glm::dot(t.rotation(), rotation)) < 1.0f - 1e-7f;
  if (gap > snapDistance || share >= 1.0f || (gap == 0.0f && !turned)) {
    t.SetPosition(position);
    t.SetRotation(rotation);
    target_.reset();  // arrived: local code may move it again
    return;
  }
  t.SetPosition(current + (position - current) * share);
  t.SetRotation(glm::slerp(t.rotation(), rotation, share));
}

void TransformStreamer::Receive(const glm::vec3& position, const glm::quat& rotation) {
  target_ = std::make_pair(position, rotation);
}

std::optional<std::pair<glm::vec3, glm::quat>> TransformStreamer::Due(double now) const {
  if (sendRate <= 0.0f || now - lastSent_ < 1.0 / sendRate) return std::nullopt;
  const Transform& t = transform();
  std::pair<glm::vec3, glm::quat> pose{t.position(), t.rotation()};
  if (lastSentPose_ && lastSentPose_->first == pose.first && lastSentPose_->second == pose.second &&
      now - lastSent_ < kRefreshSeconds) {
    return std::nullopt;
  }
  return pose;
}

void TransformStreamer::Sent(double now, const glm::vec3& position, const glm::quat& rotation) {
  lastSent_ = now;
  lastSentPose_ = std::make_pair(position, rotation);
}

}  // namespace engine::net
