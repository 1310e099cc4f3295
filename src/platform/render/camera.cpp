/*
 * Converts points between world, camera, viewport and pixel space, and picks the cameras that
 * draw. Pixel conversions go through viewport space, and viewport conversions through camera
 * space, so the projection maths sits in one pair of private helpers that must stay exact
 * inverses. The z coordinate passes through every step as the distance along the camera's forward
 * axis. Nothing is cached: each call reads the transform, screen size and lens fields afresh.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace engine {

float Camera::aspect() const {
  if (aspectOverride_) return *aspectOverride_;
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

// At least 1, so a screen of zero width or height cannot cause a division by zero in aspect() or
// ScreenToWorldPoint.
int Camera::pixelWidth() const {
  return std::max(1, device().screen().width);
}
int Camera::pixelHeight() const {
  return std::max(1, device().screen().height);
}

// glm::translate multiplies on the right, so a point is first moved by the negated position and
// then turned by the inverse rotation.
glm::mat4 Camera::worldToCameraMatrix() const {
  const glm::mat4 rotation = glm::mat4_cast(glm::inverse(transform().rotation()));
  return glm::translate(rotation, -transform().position());
}

glm::vec2 Camera::ViewToViewport(const glm::vec3& view) const {
  if (orthographic) {
    const float h = orthographicSize;
    const float w = h * aspect();
    return {0.5f + view.x / (2.0f * w), 0.5f + view.y / (2.0f * h)};
  }
  const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
  // A point in the camera's plane has no image; keep the division finite.
  const float z = std::abs(view.z) < 1e-6f ? (view.z < 0 ? -1e-6f : 1e-6f) : view.z;
  // Dividing by a negative z mirrors the point, so one behind the camera can still land within
  // 0..1; callers have to check the sign of z.
  return {0.5f + view.x / (2.0f * z * t * aspect()), 0.5f + view.y / (2.0f * z * t)};
}

// Inverse of ViewToViewport for points with a usable depth. With orthographicSize 5 and aspect 2,
// viewport x 0.75 gives nx 0.5 and camera-space x 5; going back, 0.5 + 5 / 20 is 0.75 again.
glm::vec3 Camera::ViewportToView(const glm::vec3& viewport) const {
  const float nx = viewport.x * 2.0f - 1.0f;
  const float ny = viewport.y * 2.0f - 1.0f;
  if (orthographic) return {nx * orthographicSize * aspect(), ny * orthographicSize, viewport.z};
  const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
  return {nx * viewport.z * t * aspect(), ny * viewport.z * t, viewport.z};
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec3 view = glm::vec3(worldToCameraMatrix() * glm::vec4(world, 1.0f));
  return {ViewToViewport(view), view.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  return transform().position() + transform().rotation() * ViewportToView(viewport);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ViewportToWorldPoint(
      {screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()), screen.z});
}

// Unprojecting two depths serves both projections: perspective rays fan out, orthographic ones run
// parallel to forward. The clip planes must differ, or the direction normalizes a zero vector.
Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  const glm::vec3 nearPoint = ScreenToWorldPoint({screen, nearClipPlane});
  const glm::vec3 farPoint = ScreenToWorldPoint({screen, farClipPlane});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

std::vector<Camera*> Camera::allCameras(Device& device) {
  std::vector<Camera*> cameras = device.FindObjectsOfType<Camera>();
  std::erase_if(cameras, [](const Camera* camera) { return !camera->enabled; });
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return cameras;
}

Camera* Camera::main(Device& device) {
  // Asked every frame by every camera-facing sprite, so no list is built for the answer. Both picks are
  // the first of the lowest depth, as allCameras' stable sort would put them.
  Camera* tagged = nullptr;
  Camera* lowest = nullptr;
  device.ForEachObjectOfType<Camera>([&](Camera& camera) {
    if (!camera.enabled) return;
    if (camera.gameObject().CompareTag("MainCamera") && (!tagged || camera.depth < tagged->depth))
      tagged = &camera;
    // The strict comparison keeps the earlier camera on a tie: depths 0, -1, -1 select the second
    // one.
    if (!lowest || camera.depth < lowest->depth) lowest = &camera;
  });
  return tagged ? tagged : lowest;
}

}  // namespace engine
