/*
 * Holds a shared, immutable mesh, built from a kind or taken from the caller, and passes it with
 * its world matrix, materials and sorting order to the scene sink.
 */
#include "platform/render/mesh_renderer.h"

#include <utility>

#include "platform/render/internal/scene_sink.h"
#include "platform/render/transform_matrix.h"

namespace engine {

MeshRenderer::MeshRenderer(MeshKind kind, std::vector<std::shared_ptr<Material>> meshMaterials)
    : mesh(std::make_shared<const Mesh>(Mesh::Create(kind))), materials(std::move(meshMaterials)) {}

MeshRenderer::MeshRenderer(Mesh meshData, std::vector<std::shared_ptr<Material>> meshMaterials)
    : mesh(std::make_shared<const Mesh>(std::move(meshData))), materials(std::move(meshMaterials)) {}

void MeshRenderer::Collect(render_internal::SceneSink& sink) {
  // A default-constructed renderer has no mesh and adds nothing.
  if (!mesh) return;
  sink.AddMesh(*mesh, LocalToWorldMatrix(transform()), materials, sortingOrder);
}

}  // namespace engine
