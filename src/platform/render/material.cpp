/*
 * Keeps a material's colours in a map keyed by property name, so setting, reading and testing a
 * property each come down to one lookup.
 */
#include "platform/render/material.h"

#include <utility>

namespace engine {

Material::Material(std::string materialName, Shader materialShader, Color color)
    : name(std::move(materialName)), shader(materialShader) {
  colors_["_Color"] = color;
}

std::shared_ptr<Material> Material::Create(std::string name, Shader shader, Color color,
                                           std::shared_ptr<Texture> texture) {
  auto material = std::make_shared<Material>(std::move(name), shader, color);
  material->mainTexture = std::move(texture);
  return material;
}

void Material::SetColor(std::string_view property, const Color& c) {
  // The map's transparent comparator accepts a string_view directly, so a std::string is built
  // only when a new key is inserted.
  auto it = colors_.find(property);
  if (it != colors_.end()) {
    it->second = c;
  } else {
    colors_.emplace(std::string(property), c);
  }
}

Color Material::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  // A stored value wins over the defaults below, even for "_Color".
  if (it != colors_.end()) return it->second;
  return property == "_Color" ? Color::White() : Color::Black();
}

bool Material::HasProperty(std::string_view property) const {
  return colors_.find(property) != colors_.end();
}

}  // namespace engine
