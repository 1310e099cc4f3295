/*
 * Collects the triangles of one camera's view and paints them back to front. AddMesh and AddQuad
 * move corners into view space and pass them to AddViewTriangle, which clips, projects and appends
 * to triangles_; they then set one mip level on everything they added. Paint sorts the list, draws
 * it in runs and empties it. Triangles hold bare texture pointers, so a texture must outlive the
 * Paint call that draws it.
 */
#include "platform/render/internal/scene_sink.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

#include "platform/engine/transform.h"
#include "platform/render/camera.h"
#include "platform/render/internal/texture_cache.h"

namespace engine::render_internal {
namespace {

constexpr Color kDefaultSurface{0.8f, 0.8f, 0.8f, 1.0f};

// Twice the signed area of the triangle, positive when a, b, c run counter-clockwise with y up.
// Callers take the absolute value.
float Cross2(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// t must lie in 0..1, so that the rounded result fits a byte.
Color32 Mix(Color32 a, Color32 b, float t) {
  auto m = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(
        std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

// Copies what it needs from the camera, so later changes to the camera do not reach this sink. The
// near distance is kept at 1e-4 or more because Project divides by z.
SceneSink::SceneSink(const Camera& camera, const LightSettings& light, int screenWidth, int screenHeight,
                     float pixelScale)
    : view_(camera.worldToCameraMatrix()),
      cameraPosition_(camera.transform().position()),
      cameraRight_(camera.transform().right()),
      cameraUp_(camera.transform().up()),
      cameraForward_(camera.transform().forward()),
      orthographic_(camera.orthographic),
      tanHalfFov_(std::tan(glm::radians(camera.fieldOfView) * 0.5f)),
      orthographicSize_(camera.orthographicSize),
      aspect_(camera.aspect()),
      near_(std::max(1e-4f, camera.nearClipPlane)),
      far_(camera.farClipPlane),
      screenWidth_(static_cast<float>(screenWidth)),
      screenHeight_(static_cast<float>(screenHeight)),
      pixelScale_(pixelScale),
      light_(light) {}

// View space to screen units, with the origin at the bottom-left. In perspective z must not be
// zero, so AddViewTriangle clips before it calls this.
glm::vec2 SceneSink::Project(const glm::vec3& v) const {
  if (orthographic_) {
    const float h = orthographicSize_;
    return {(0.5f + v.x / (2.0f * h * aspect_)) * screenWidth_, (0.5f + v.y / (2.0f * h)) * screenHeight_};
  }
  return {(0.5f + v.x / (2.0f * v.z * tanHalfFov_ * aspect_)) * screenWidth_,
          (0.5f + v.y / (2.0f * v.z * tanHalfFov_)) * screenHeight_};
}

bool SceneSink::FacesCamera(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) const {
  // The normal must point back at the camera, which sits at the origin of view space. With z
  // forward, that means corners running clockwise on the screen: (0,0,5), (0,1,5), (1,0,5) give n
  // = (0,0,-1) and a dot product of -5. Orthographic view rays all run along z, so the sign of n.z
  // is enough.
  const glm::vec3 n = glm::cross(b - a, c - a);
  return orthographic_ ? n.z < 0 : glm::dot(n, a) < 0;
}

// Both areas come in doubled, which cancels in the ratio. A 256x256 texture shown whole on 64x64
// pixels has 16 texels per pixel; half of log2(16) is 2, the level that is 64 wide. Enlarged
// textures and empty areas use level 0.
int SceneSink::LevelFor(const Texture& texture, double texelArea2, double pixelArea2) const {
  const double texels = texelArea2 * texture.width() * texture.height();
  const double pixels = pixelArea2 * pixelScale_ * pixelScale_;
  if (texels <= 0 || pixels <= 0) return 0;
  const double ratio = texels / pixels;
  if (ratio <= 1.0) return 0;
  return std::min(static_cast<int>(std::floor(0.5 * std::log2(ratio))),
                  TextureCache::LevelCount(texture) - 1);
}

float SceneSink::AddViewTriangle(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c,
                                 const Texture* texture, int order) {
  // Only a triangle wholly beyond the far plane is dropped; one that crosses it is drawn in full.
  if (a.view.z > far_ && b.view.z > far_ && c.view.z > far_) return 0;
  // Clip against the near plane (Sutherland-Hodgman with one plane): up to four corners remain.
  ViewVertex polygon[4];
  // One corner behind the near plane leaves four corners, two behind leave three, so four places
  // are enough.
  int count = 0;
  const ViewVertex* in[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const ViewVertex& p = *in[i];
    const ViewVertex& q = *in[(i + 1) % 3];
    const bool pInside = p.view.z >= near_;
    const bool qInside = q.view.z >= near_;
    if (pInside) polygon[count++] = p;
    if (pInside != qInside) {
      // The share of the edge from p to the plane: with near 0.3, p at 0.1 and q at 0.5, t is 0.5.
      // The corners lie on different sides, so the divisor is never zero. Colour and uv are cut
      // here, before projection, while they still vary linearly along the edge.
      const float t = (near_ - p.view.z) / (q.view.z - p.view.z);
      polygon[count++] = {p.view + (q.view - p.view) * t, Mix(p.color, q.color, t), p.uv + (q.uv - p.uv) * t};
    }
  }
  if (count < 3) return 0;
  PaintVertex projected[4];
  glm::vec2 lo(1e30f), hi(-1e30f);
  float depth = 0;
  for (int i = 0; i < count; ++i) {
    projected[i] = {Project(polygon[i].view), polygon[i].color, polygon[i].uv};
    lo = glm::min(lo, projected[i].position);
    hi = glm::max(hi, projected[i].position);
    depth += polygon[i].view.z;
  }
  // Tests the bounding box, so a triangle passing just outside a screen corner may still be added.
  if (hi.x < 0 || hi.y < 0 || lo.x > screenWidth_ || lo.y > screenHeight_) return 0;
  // The sort key is the mean z of the clipped corners. Both pieces of a cut triangle share it, so
  // the stable sort keeps them together.
  depth /= static_cast<float>(count);
  float area = 0;
  for (int i = 1; i + 1 < count; ++i) {
    // Fans out from corner 0. Level 0 is a placeholder until the caller knows the area of the
    // whole batch.
    triangles_.push_back({{projected[0], projected[i], projected[i + 1]}, texture, 0, order, depth});
    area += std::abs(Cross2(projected[0].position, projected[i].position, projected[i + 1].position));
  }
  return area;
}

void SceneSink::AddMesh(const Mesh& mesh, const glm::mat4& model,
                        std::span<const std::shared_ptr<Material>> materials, int sortingOrder) {
  const glm::mat4 modelView = view_ * model;
  // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(model));
  // A negative determinant means the model matrix mirrors the mesh, which reverses the winding on
  // screen.
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
  const glm::vec3 towardsLight = -glm::normalize(light_.direction);
  scratch_.resize(mesh.vertices.size());
  // Positions and uvs are shared by all submeshes and computed once; colours depend on the
  // material and are overwritten for each submesh.
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    scratch_[i].view = glm::vec3(modelView * glm::vec4(mesh.vertices[i].position, 1.0f));
    scratch_[i].uv = mesh.vertices[i].uv;
  }
  for (std::size_t s = 0; s < mesh.submeshes.size(); ++s) {
    const Material* material =
        materials.empty() ? nullptr : materials[std::min(s, materials.size() - 1)].get();
    const Material::Shader shader = material ? material->shader : Material::Shader::kLit;
    // An open mesh can show its inner side, so it is never culled.
    const bool twoSided = !mesh.closed || (material && material->doubleSided);
    const Texture* texture = material ? material->mainTexture.get() : nullptr;
    const Color base = material ? material->color() : kDefaultSurface;
    const Color bottom = material ? material->GetColor("_ColorA") : Color::Black();
    const Color top = material ? material->GetColor("_ColorB") : Color::Black();
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
      const MeshVertex& v = mesh.vertices[i];
      Color c = base;
      if (shader == Material::Shader::kGradient) {
        c = Color::Lerp(bottom, top, v.uv.y);
      } else if (shader == Material::Shader::kLit) {
        const glm::vec3 n = glm::normalize(normalMatrix * v.normal);
        float facing = glm::dot(n, towardsLight);
        // A two-sided surface has one normal for both sides, so light from behind counts as much
        // as light from the front.
        facing = twoSided ? std::abs(facing) : std::max(0.0f, facing);
        // With the default light a fully lit surface would reach 0.45 + 0.65 = 1.10 and is held at
        // 1; one turned away keeps 0.45. Alpha is not lit.
        const float brightness = std::min(1.0f, light_.ambient + light_.diffuse * facing);
        c = {c.r * brightness, c.g * brightness, c.b * brightness, c.a};
      }
      scratch_[i].color = c.To32();
    }
    const std::size_t first = triangles_.size();
    double texelArea = 0;
    double pixelArea = 0;
    const auto& list = mesh.submeshes[s];
    for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
      const ViewVertex& a = scratch_[list[t]];
      const ViewVertex& b = scratch_[list[t + 1]];
      const ViewVertex& c = scratch_[list[t + 2]];
      // Skips back faces. For a mirrored model the test is reversed, since its front faces appear
      // with the opposite winding.
      if (!twoSided && FacesCamera(a.view, b.view, c.view) == mirrored) continue;
      const float area = AddViewTriangle(a, b, c, texture, sortingOrder);
      // Triangles that were rejected add no texels either, so the ratio reflects what is drawn.
      if (area > 0 && texture) {
        pixelArea += area;
        texelArea += std::abs(Cross2(a.uv, b.uv, c.uv));
      }
    }
    if (texture) {
      const int level = LevelFor(*texture, texelArea, pixelArea);
      // One level for the whole submesh lets Paint keep its triangles in longer runs.
      for (std::size_t t = first; t < triangles_.size(); ++t) triangles_[t].level = level;
    }
  }
}

void SceneSink::AddQuad(const glm::vec3 corners[4], const glm::vec2 uvs[4], const Color& color,
                        const Texture* texture, int sortingOrder) {
  const Color32 c = color.To32();
  ViewVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {glm::vec3(view_ * glm::vec4(corners[i], 1.0f)), c, uvs[i]};
  const std::size_t first = triangles_.size();
  // The top-left to bottom-right diagonal, as the painter splits its quads.
  const double pixelArea = AddViewTriangle(v[3], v[0], v[1], texture, sortingOrder) +
                           AddViewTriangle(v[3], v[1], v[2], texture, sortingOrder);
  if (texture && triangles_.size() > first) {
    const double texelArea =
        std::abs(Cross2(uvs[0], uvs[1], uvs[2])) + std::abs(Cross2(uvs[0], uvs[2], uvs[3]));
    // The quad's two triangles share a level too, so no change of sharpness shows along the
    // diagonal.
    const int level = LevelFor(*texture, texelArea, pixelArea);
    for (std::size_t t = first; t < triangles_.size(); ++t) triangles_[t].level = level;
  }
}

void SceneSink::Paint(Painter& painter) {
  // Stable, so triangles of equal order and depth are painted in the order they were added.
  std::stable_sort(triangles_.begin(), triangles_.end(), [](const Triangle& x, const Triangle& y) {
    if (x.order != y.order) return x.order < y.order;
    return x.depth > y.depth;
  });
  std::vector<PaintVertex> run;
  for (std::size_t i = 0; i < triangles_.size();) {
    const Texture* texture = triangles_[i].texture;
    const int level = triangles_[i].level;
    run.clear();
    std::size_t j = i;
    // Only neighbours are joined, because gathering equal textures from further on would break the
    // back-to-front order. A run may span several sorting orders.
    for (; j < triangles_.size() && triangles_[j].texture == texture && triangles_[j].level == level; ++j) {
      run.insert(run.end(), std::begin(triangles_[j].v), std::end(triangles_[j].v));
    }
    painter.DrawTriangles(texture, run, level);
    i = j;
  }
  triangles_.clear();
}

}  // namespace engine::render_internal
