/*
 * Finds builders by name, giving null for an unknown name or a pointer into the map that stays
 * valid as other names are registered.
 */
#include "platform/engine/scene_catalog.h"

namespace engine {

const SceneBuilder* SceneCatalog::FindScene(std::string_view name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : &it->second;
}

const TemplateBuilder* SceneCatalog::FindTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second;
}

}  // namespace engine
