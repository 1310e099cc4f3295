#pragma once
// A viewpoint that draws the scene. It looks along its transform's forward (+z) with its up (+y) at the top
// of the screen; position and rotation come from the transform (its scale is ignored).
//
// Screen space is in pixels with the origin at the bottom-left and y up, the same space as engine::Input.
// The third coordinate of a screen point is the distance in front of the camera along its forward axis.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/color.h"
#include "platform/render/ray.h"

namespace engine {

class Device;

class Camera : public Component {
 public:
  enum class ClearFlags {
    kSolidColor,  // fill the screen with backgroundColor first
    kNothing,     // draw over what earlier cameras drew
  };

  float fieldOfView = 60.0f;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the height of the view, world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Cameras draw in increasing depth; a later one draws over an earlier one.
  float depth = 0.0f;
  ClearFlags clearFlags = ClearFlags::kSolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  // Bit i set: objects on layer i are drawn.
  std::uint32_t cullingMask = ~0u;

  // Width over height: the screen's, unless set with SetAspect.
  float aspect() const;
  void SetAspect(float widthOverHeight) { aspectOverride_ = widthOverHeight; }
  void ResetAspect() { aspectOverride_.reset(); }
  int pixelWidth() const;
  int pixelHeight() const;

  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // `screen.z` is the distance in front of the camera.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  // From the near clip plane through the screen point, away from the camera.
  Ray ScreenPointToRay(const glm::vec2& screen) const;
  Ray ScreenPointToRay(const glm::vec3& screen) const { return ScreenPointToRay(glm::vec2(screen)); }
  // Viewport space: 0..1 across the screen, z as in screen space.
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;

  // World to camera space (x right, y up, z forward).
  glm::mat4 worldToCameraMatrix() const;

  // The enabled camera tagged "MainCamera" (the first one found), otherwise the enabled camera of lowest
  // depth; null when the scene has no enabled camera.
  static Camera* main(Device& device);
  // Enabled cameras on active objects, in drawing order (depth, then creation order).
  static std::vector<Camera*> allCameras(Device& device);

 private:
  // Camera-space point to viewport (0..1) coordinates and back.
  glm::vec2 ViewToViewport(const glm::vec3& view) const;
  glm::vec3 ViewportToView(const glm::vec3& viewport) const;

  std::optional<float> aspectOverride_;
};

}  // namespace engine
