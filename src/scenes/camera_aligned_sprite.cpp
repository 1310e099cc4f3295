#include "scenes/camera_aligned_sprite.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/render.h"

namespace scenes {

void CameraAlignedSprite::Align() {
  // A sprite is drawn in its object's xy plane; a quarter turn about x lays it on the ground with its top
  // towards +z. The turn about the vertical then points its top where the camera's screen has its top.
  float yaw = 0;
  if (engine::Camera* camera = engine::Camera::main(device())) {
    const glm::vec3 up = camera->transform().up();
    if (std::abs(up.x) + std::abs(up.z) > 1e-4f) yaw = std::atan2(up.x, up.z);
  }
  transform().SetRotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0)));
}

}  // namespace scenes
