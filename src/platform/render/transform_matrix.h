#pragma once
// The 4x4 matrices of a transform, built from the whole parent chain (exact also under non-uniform
// parent scale, unlike position/rotation/lossyScale taken apart).

#include <glm/mat4x4.hpp>

namespace engine {

class Transform;

glm::mat4 LocalToWorldMatrix(const Transform& transform);

}  // namespace engine
