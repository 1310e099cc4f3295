#pragma once
// The 3D pass of one camera: drawables hand in world-space geometry; the sink lights, culls, clips at the
// near plane, projects, sorts back to front and paints it.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <vector>

#include "platform/render/color.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/painter.h"
#include "platform/render/texture.h"

namespace engine {
class Camera;
}

namespace engine::render_internal {

struct LightSettings {
  glm::vec3 direction{-0.3f, -1.0f, 0.35f};  // the way the light travels
  float ambient = 0.45f;
  float diffuse = 0.65f;
};

class SceneSink {
 public:
  SceneSink(const Camera& camera, const LightSettings& light, int screenWidth, int screenHeight,
            float pixelScale);

  glm::vec3 cameraPosition() const { return cameraPosition_; }
  glm::vec3 cameraRight() const { return cameraRight_; }
  glm::vec3 cameraUp() const { return cameraUp_; }
  glm::vec3 cameraForward() const { return cameraForward_; }

  // Submesh i uses materials[i], or the last material when there are fewer; no material draws light grey.
  void AddMesh(const Mesh& mesh, const glm::mat4& model, std::span<const std::shared_ptr<Material>> materials,
               int sortingOrder);
  // An unlit two-sided quad; corners in order bottom-left, bottom-right, top-right, top-left.
  void AddQuad(const glm::vec3 corners[4], const glm::vec2 uvs[4], const Color& color, const Texture* texture,
               int sortingOrder);

  // Sorts everything handed in and paints it; the sink is empty afterwards.
  void Paint(Painter& painter);

  std::size_t triangleCount() const { return triangles_.size(); }

 private:
  struct ViewVertex {
    glm::vec3 view{0.0f};
    Color32 color;
    glm::vec2 uv{0.0f};
  };
  struct Triangle {
    PaintVertex v[3];
    const Texture* texture = nullptr;
    int level = 0;
    int order = 0;
    float depth = 0;
  };

  glm::vec2 Project(const glm::vec3& view) const;
  // Clips one view-space triangle at the near plane and appends the projected pieces; returns the doubled
  // screen area added.
  float AddViewTriangle(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c, const Texture* texture,
                        int order);
  bool FacesCamera(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) const;
  int LevelFor(const Texture& texture, double texelArea2, double pixelArea2) const;

  glm::mat4 view_;
  glm::vec3 cameraPosition_;
  glm::vec3 cameraRight_;
  glm::vec3 cameraUp_;
  glm::vec3 cameraForward_;
  bool orthographic_;
  float tanHalfFov_;
  float orthographicSize_;
  float aspect_;
  float near_;
  float far_;
  float screenWidth_;
  float screenHeight_;
  float pixelScale_;
  LightSettings light_;
  std::vector<Triangle> triangles_;
  std::vector<ViewVertex> scratch_;
};

}  // namespace engine::render_internal
