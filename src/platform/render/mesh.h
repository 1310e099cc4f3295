#pragma once
// Triangle meshes of the shapes the game draws. Every standard shape fits the unit cube centred on the
// origin (sizes come from the object's scale), with y up:
//   cylinder: diameter 1, height 1, axis along y; submesh 0 is the side and bottom, submesh 1 the top cap,
//             whose texture is seen upright from above with +z at the top of the picture;
//   sphere:   diameter 1, texture wrapped around the y axis;
//   box:      the unit cube, each face showing the whole texture;
//   plane:    1 x 1 in the xz plane facing +y (texture upright with +z at the top);
//   quad:     1 x 1 in the xy plane facing -z, the side a camera looking along +z sees;
//   net:      an open box (back at +z, top, left and right; no front, no floor), drawn from both sides.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

enum class MeshKind { kCylinder, kSphere, kBox, kPlane, kQuad, kNet };

struct MeshVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};  // v = 0 at the bottom of the texture
};

class Mesh {
 public:
  // Triangles are stored with their front face wound so that cross(b - a, c - a) points along the normals.
  std::vector<MeshVertex> vertices;
  // One triangle list per material slot.
  std::vector<std::vector<std::uint32_t>> submeshes;
  // A closed shape: its back faces are never seen, so they are skipped.
  bool closed = true;

  static Mesh Create(MeshKind kind);
  static Mesh Cylinder(int segments = 40);
  static Mesh Sphere(int rings = 14, int segments = 28);
  static Mesh Box(int divisions = 1);
  // A plane split into divisions x divisions cells, so triangles sort well against objects standing on it.
  static Mesh Plane(int divisions = 8);
  static Mesh Quad();
  static Mesh Net(int divisions = 4);

  // The same mesh with every vertex moved by `matrix` (normals by its inverse transpose).
  Mesh Transformed(const glm::mat4& matrix) const;
  Mesh Rotated(const glm::quat& rotation) const;

  glm::vec3 boundsMin() const;
  glm::vec3 boundsMax() const;
  std::size_t triangleCount() const;

  // Appends a triangle to `submesh`, turning it so its front face agrees with the vertex normals.
  void AddTriangle(std::size_t submesh, std::uint32_t a, std::uint32_t b, std::uint32_t c);
  std::uint32_t AddVertex(const MeshVertex& v);
};

}  // namespace engine
