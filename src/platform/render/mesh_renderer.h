#pragma once
// Draws a mesh with a list of materials: submesh i with materials[i]. The player disc is a cylinder whose
// top cap is submesh 1, so "the second material" (materials[1]) carries the striker design.

#include <memory>
#include <vector>

#include "platform/render/drawable.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshRenderer : public Drawable {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(MeshKind kind, std::vector<std::shared_ptr<Material>> meshMaterials = {});
  explicit MeshRenderer(Mesh meshData, std::vector<std::shared_ptr<Material>> meshMaterials = {});

  std::shared_ptr<const Mesh> mesh;
  // Shared with whoever else holds them; a submesh beyond the list uses the last material.
  std::vector<std::shared_ptr<Material>> materials;

  // The first material, or null.
  Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }

  void Collect(render_internal::SceneSink& sink) override;
};

}  // namespace engine
