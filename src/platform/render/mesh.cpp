/*
 * Builds the standard shapes as indexed triangle lists, and transforms or measures finished
 * meshes. The builders append vertices first and then index them through AddTriangle, which reads
 * the stored positions and normals to settle the winding, so a triangle's vertices must exist
 * before it is added. Box, plane, quad and net are assembled from flat grids, while the cylinder
 * and sphere lay out their own rings. Transforming works on a copy and leaves the source mesh
 * unchanged.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>
#include <limits>

namespace engine {
namespace {

// Adds a grid of quads spanning origin + s * u + t * v for s, t in 0..1, with uv (s, t).
void AddGrid(Mesh& mesh, std::size_t submesh, glm::vec3 origin, glm::vec3 u, glm::vec3 v, glm::vec3 normal,
             int divisions) {
  // Indices count from the vertices already present, so several grids can share one mesh: the
  // second face of an undivided box starts at 4.
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  const int n = std::max(1, divisions);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float s = static_cast<float>(i) / static_cast<float>(n);
      const float t = static_cast<float>(j) / static_cast<float>(n);
      mesh.AddVertex({origin + u * s + v * t, normal, {s, t}});
    }
  }
  const auto row = static_cast<std::uint32_t>(n + 1);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // The cell's corner at its lowest s and t. With one division a row holds 2 vertices, so the
      // only cell gives triangles 0, 1, 3 and 0, 3, 2.
      const std::uint32_t a = base + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
      mesh.AddTriangle(submesh, a, a + 1, a + row + 1);
      mesh.AddTriangle(submesh, a, a + row + 1, a + row);
    }
  }
}

}  // namespace

std::uint32_t Mesh::AddVertex(const MeshVertex& v) {
  vertices.push_back(v);
  return static_cast<std::uint32_t>(vertices.size() - 1);
}

void Mesh::AddTriangle(std::size_t submesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // Submeshes grow on demand; slots skipped on the way stay as empty lists.
  if (submeshes.size() <= submesh) submeshes.resize(submesh + 1);
  const glm::vec3 pa = vertices[a].position;
  const glm::vec3 face = glm::cross(vertices[b].position - pa, vertices[c].position - pa);
  const glm::vec3 normal = vertices[a].normal + vertices[b].normal + vertices[c].normal;
  auto& list = submeshes[submesh];
  // Callers may pass corners in either order: if the face direction opposes the summed vertex
  // normals, two corners are swapped. This is why the builders need not track handedness.
  if (glm::dot(face, normal) < 0) std::swap(b, c);
  list.insert(list.end(), {a, b, c});
}

Mesh Mesh::Create(MeshKind kind) {
  switch (kind) {
    case MeshKind::kCylinder:
      return Cylinder();
    case MeshKind::kSphere:
      return Sphere();
    case MeshKind::kBox:
      return Box();
    case MeshKind::kPlane:
      return Plane();
    case MeshKind::kQuad:
      return Quad();
    case MeshKind::kNet:
      return Net();
  }
  // Reached only when kind holds a value outside the enumerators.
  return Box();
}

Mesh Mesh::Cylinder(int segments) {
  Mesh mesh;
  const int n = std::max(3, segments);
  const float step = glm::two_pi<float>() / static_cast<float>(n);
  // Side: a ring of quads with smooth normals; the seam repeats its first column for the texture.
  for (int i = 0; i <= n; ++i) {
    const float a = step * static_cast<float>(i);
    const glm::vec3 dir{std::cos(a), 0.0f, std::sin(a)};
    const float u = static_cast<float>(i) / static_cast<float>(n);
    // Each column stores its bottom vertex, then its top one, so column i starts at index 2i,
    // which the quad loop below relies on.
    mesh.AddVertex({dir * 0.5f + glm::vec3(0, -0.5f, 0), dir, {u, 0.0f}});
    mesh.AddVertex({dir * 0.5f + glm::vec3(0, 0.5f, 0), dir, {u, 1.0f}});
  }
  for (int i = 0; i < n; ++i) {
    const auto a = static_cast<std::uint32_t>(i * 2);
    mesh.AddTriangle(0, a, a + 2, a + 3);
    mesh.AddTriangle(0, a, a + 3, a + 1);
  }
  // Caps: fans around their centres. The top's texture is laid flat: u along +x, v along +z.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? -0.5f : 0.5f;
    // The caps get vertices of their own because their normals are vertical; sharing the side's
    // rim vertices would shade the edge as if it were rounded.
    const glm::vec3 normal{0, cap == 0 ? -1.0f : 1.0f, 0};
    const std::size_t submesh = cap == 0 ? 0 : 1;
    const std::uint32_t centre = mesh.AddVertex({{0, y, 0}, normal, {0.5f, 0.5f}});
    for (int i = 0; i < n; ++i) {
      const float a = step * static_cast<float>(i);
      const glm::vec3 p{std::cos(a) * 0.5f, y, std::sin(a) * 0.5f};
      // p.x and p.z run from -0.5 to 0.5, so the uvs stay within 0 to 1 and the cap shows the
      // circle inscribed in the texture.
      mesh.AddVertex({p, normal, {0.5f + p.x, 0.5f + p.z}});
    }
    for (int i = 0; i < n; ++i) {
      const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(i);
      // The modulo joins the last rim vertex to the first. No repeated seam column is needed,
      // since these uvs follow from position alone.
      const std::uint32_t b = centre + 1 + static_cast<std::uint32_t>((i + 1) % n);
      mesh.AddTriangle(submesh, centre, a, b);
    }
  }
  return mesh;
}

Mesh Mesh::Sphere(int rings, int segments) {
  Mesh mesh;
  const int nr = std::max(2, rings);
  const int ns = std::max(3, segments);
  for (int r = 0; r <= nr; ++r) {
    // Runs from 0 at the +y pole to pi at the -y pole, so v falls from 1 to 0.
    const float lat = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(nr);
    for (int s = 0; s <= ns; ++s) {
      const float lon = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(ns);
      const glm::vec3 dir{std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
      mesh.AddVertex({dir * 0.5f,
                      dir,
                      {static_cast<float>(s) / static_cast<float>(ns),
                       1.0f - static_cast<float>(r) / static_cast<float>(nr)}});
    }
  }
  // Each ring holds one vertex more than it has segments, repeating the first position with u = 1
  // so the texture does not run backwards across the seam.
  const auto row = static_cast<std::uint32_t>(ns + 1);
  for (int r = 0; r < nr; ++r) {
    for (int s = 0; s < ns; ++s) {
      const std::uint32_t a = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
      // At a pole the whole ring shares one position, so one triangle of each quad there has no
      // area and is left out. The default 14 x 28 sphere has 728 triangles instead of 784.
      if (r != 0) mesh.AddTriangle(0, a, a + 1, a + row + 1);
      if (r != nr - 1) mesh.AddTriangle(0, a, a + row + 1, a + row);
    }
  }
  return mesh;
}

Mesh Mesh::Box(int divisions) {
  Mesh mesh;
  const float h = 0.5f;
  // On the four upright faces v runs along +y, so their pictures stand upright.
  AddGrid(mesh, 0, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, divisions);  // front (-z)
  AddGrid(mesh, 0, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, divisions);    // back (+z)
  AddGrid(mesh, 0, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, divisions);  // left
  AddGrid(mesh, 0, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, divisions);    // right
  AddGrid(mesh, 0, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, divisions);    // top
  AddGrid(mesh, 0, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, divisions);  // bottom
  return mesh;
}

Mesh Mesh::Plane(int divisions) {
  Mesh mesh;
  mesh.closed = false;
  AddGrid(mesh, 0, {-0.5f, 0, -0.5f}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, divisions);
  return mesh;
}

Mesh Mesh::Quad() {
  Mesh mesh;
  mesh.closed = false;
  AddGrid(mesh, 0, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1);
  return mesh;
}

Mesh Mesh::Net(int divisions) {
  Mesh mesh;
  mesh.closed = false;
  const float h = 0.5f;
  AddGrid(mesh, 0, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, divisions);  // back, facing the mouth
  AddGrid(mesh, 0, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, divisions);  // roof, facing down
  AddGrid(mesh, 0, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, divisions);  // left side, facing in
  AddGrid(mesh, 0, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, divisions);  // right side, facing in
  return mesh;
}

Mesh Mesh::Transformed(const glm::mat4& matrix) const {
  Mesh out = *this;
  // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns the
  // direction (1, 1, 0) into (0.5, 1, 0) before normalizing. The matrix must be invertible, so no
  // axis may have zero scale.
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(matrix));
  for (MeshVertex& v : out.vertices) {
    v.position = glm::vec3(matrix * glm::vec4(v.position, 1.0f));
    v.normal = glm::normalize(normalMatrix * v.normal);
  }
  // A mirroring matrix turns every triangle inside out; swap two corners to keep the front faces.
  if (glm::determinant(glm::mat3(matrix)) < 0) {
    for (auto& list : out.submeshes) {
      for (std::size_t i = 0; i + 2 < list.size(); i += 3) std::swap(list[i + 1], list[i + 2]);
    }
  }
  return out;
}

Mesh Mesh::Rotated(const glm::quat& rotation) const {
  return Transformed(glm::mat4_cast(rotation));
}

glm::vec3 Mesh::boundsMin() const {
  // Starts at the largest float so the first vertex replaces it; an empty mesh returns zero rather
  // than this starting value.
  glm::vec3 lo(std::numeric_limits<float>::max());
  for (const MeshVertex& v : vertices) lo = glm::min(lo, v.position);
  return vertices.empty() ? glm::vec3(0) : lo;
}

glm::vec3 Mesh::boundsMax() const {
  // lowest() is needed here because min() is the smallest positive float, which would win over a
  // mesh lying wholly at negative coordinates.
  glm::vec3 hi(std::numeric_limits<float>::lowest());
  for (const MeshVertex& v : vertices) hi = glm::max(hi, v.position);
  return vertices.empty() ? glm::vec3(0) : hi;
}

std::size_t Mesh::triangleCount() const {
  std::size_t n = 0;
  for (const auto& list : submeshes) n += list.size() / 3;
  return n;
}

}  // namespace engine
