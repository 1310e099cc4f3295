/*
 * Multiplies the local matrices of a transform and its ancestors, root first, into one matrix.
 */
#include "platform/render/transform_matrix.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/transform.h"

namespace engine {

glm::mat4 LocalToWorldMatrix(const Transform& transform) {
  // Read right to left: a point is scaled, then rotated, then moved.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), transform.localPosition()) *
                    glm::mat4_cast(transform.localRotation()) *
                    glm::scale(glm::mat4(1.0f), transform.localScale());
  if (const Transform* parent = transform.parent()) return LocalToWorldMatrix(*parent) * local;
  return local;
}

}  // namespace engine
