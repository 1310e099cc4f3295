#pragma once
// Scenes and templates registered by name with builder functions from the scene data.

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Device;
class GameObject;

using SceneBuilder = std::function<void(Device&)>;
// Fills the root of a new instance (already named "<template>(Clone)" and placed) with its children
// and components.
using TemplateBuilder = std::function<void(GameObject& root)>;

class SceneCatalog {
 public:
  void RegisterScene(std::string name, SceneBuilder builder) {
    scenes_[std::move(name)] = std::move(builder);
  }
  void RegisterTemplate(std::string name, TemplateBuilder builder) {
    templates_[std::move(name)] = std::move(builder);
  }
  const SceneBuilder* FindScene(std::string_view name) const;
  const TemplateBuilder* FindTemplate(std::string_view name) const;
  bool HasScene(std::string_view name) const { return FindScene(name) != nullptr; }

 private:
  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::map<std::string, TemplateBuilder, std::less<>> templates_;
};

}  // namespace engine
