#pragma once
// How a mesh surface is coloured: a shading model, named colour properties and a main texture.
//
// Materials are shared by the renderers that list them (std::shared_ptr), so changing one changes every
// object drawn with it; a template that needs its own copy per instance makes a new Material (or Clone()).

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace engine {

class Material {
 public:
  enum class Shader {
    kLit,       // "_Color" x main texture, shaded by the renderer's light
    kUnlit,     // "_Color" x main texture, as is
    kGradient,  // "_ColorA" at the bottom of the texture space (v = 0) to "_ColorB" at the top, unlit
  };

  explicit Material(std::string materialName = "", Shader materialShader = Shader::kLit,
                    Color color = Color::White());
  static std::shared_ptr<Material> Create(std::string name, Shader shader = Shader::kLit,
                                          Color color = Color::White(),
                                          std::shared_ptr<Texture> texture = nullptr);
  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

  std::string name;
  Shader shader = Shader::kLit;
  std::shared_ptr<Texture> mainTexture;
  // Both faces of every triangle are drawn (nets, flags); otherwise closed shapes hide their back faces.
  bool doubleSided = false;

  // "_Color", the main colour.
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& c) { SetColor("_Color", c); }

  void SetColor(std::string_view property, const Color& c);
  // A property that was never set reads white for "_Color" and black otherwise.
  Color GetColor(std::string_view property) const;
  bool HasProperty(std::string_view property) const;

 private:
  std::map<std::string, Color, std::less<>> colors_;
};

}  // namespace engine
