#include "scenes/art/ball_art.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>
#include <numbers>

#include "scenes/art/canvas.h"

namespace art {
namespace {

constexpr float kPhi = std::numbers::phi_v<float>;

// The 32 faces of the truncated icosahedron as outward normals with the distance of each face's plane.
// A point of the sphere belongs to the face whose plane a ray from the centre meets first, the one with the
// largest dot(p, n) / distance; how close the runner-up comes says how near a seam the point is.
struct Face {
  glm::vec3 normal;
  float distance;
  bool pentagon;
};

std::array<Face, 32> BuildFaces(const glm::mat3& toView) {
  // Icosahedron with edge 2: pentagons sit over its 12 vertices, hexagons over its 20 faces.
  std::array<glm::vec3, 12> ico{};
  int n = 0;
  for (const float a : {1.0f, -1.0f}) {
    for (const float b : {kPhi, -kPhi}) {
      ico[n++] = {0, a, b};
      ico[n++] = {a, b, 0};
      ico[n++] = {b, 0, a};
    }
  }
  std::array<Face, 32> faces{};
  int f = 0;
  for (const glm::vec3& v : ico) {
    // The truncation cuts each edge at a third of its length; (0, 1/3, phi) lies on the face around (0, 1,
    // phi).
    const float distance = glm::dot(glm::vec3(0, 1.0f / 3.0f, kPhi), glm::normalize(glm::vec3(0, 1, kPhi)));
    faces[f++] = {toView * glm::normalize(v), distance, true};
  }
  for (size_t i = 0; i < ico.size(); ++i) {
    for (size_t j = i + 1; j < ico.size(); ++j) {
      for (size_t k = j + 1; k < ico.size(); ++k) {
        auto adjacent = [](glm::vec3 a, glm::vec3 b) { return std::abs(glm::length(a - b) - 2.0f) < 1e-3f; };
        if (!adjacent(ico[i], ico[j]) || !adjacent(ico[j], ico[k]) || !adjacent(ico[i], ico[k])) continue;
        const glm::vec3 normal = glm::normalize(ico[i] + ico[j] + ico[k]);
        const glm::vec3 cut = ico[i] + (ico[j] - ico[i]) / 3.0f;
        faces[f++] = {toView * normal, glm::dot(cut, normal), false};
      }
    }
  }
  assert(f == 32);
  return faces;
}

glm::mat3 RotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
}

glm::mat3 RotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return glm::mat3(glm::vec3(c, s, 0), glm::vec3(-s, c, 0), glm::vec3(0, 0, 1));
}

}  // namespace

Image BallTexture(int size) {
  assert(size > 0);
  // One pentagon towards the viewer, turned and tipped a little so the ball does not look like a diagram.
  const glm::mat3 toView = RotationZ(0.35f) * RotationX(0.28f) * RotationX(std::atan(1.0f / kPhi));
  const std::array<Face, 32> faces = BuildFaces(toView);
  const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, -0.6f, 0.75f));
  const glm::vec3 white(0.97f, 0.97f, 0.98f), black(0.13f, 0.14f, 0.17f), seam(0.55f, 0.58f, 0.63f);

  Image image(size, size);
  const float radius = static_cast<float>(size) * 0.5f;
  // Supersampled: seams and panel corners are too fine for one sample per pixel at icon sizes.
  constexpr int kSamples = 4;
  const float seamWidth = std::clamp(1.6f / radius, 0.006f, 0.03f);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      glm::vec3 sum(0);
      float covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float u =
              (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples - radius) / radius;
          const float v =
              (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples - radius) / radius;
          const float r2 = u * u + v * v;
          if (r2 >= 1.0f) continue;
          const glm::vec3 p(u, v, std::sqrt(1.0f - r2));
          float best = -1e9f, second = -1e9f;
          bool pentagon = false;
          for (const Face& f : faces) {
            const float s = glm::dot(p, f.normal) / f.distance;
            if (s > best) {
              second = best;
              best = s;
              pentagon = f.pentagon;
            } else if (s > second) {
              second = s;
            }
          }
          glm::vec3 base = pentagon ? black : white;
          if ((best - second) / best < seamWidth) base = seam;
          const float diffuse = std::max(0.0f, glm::dot(p, light));
          const glm::vec3 reflected = 2.0f * p.z * p - glm::vec3(0, 0, 1);
          const float specular = std::pow(std::max(0.0f, glm::dot(reflected, light)), 30.0f);
          // Ambient darkening towards the rim gives the roundness; the highlight stays small and soft.
          const float rim = 0.78f + 0.22f * p.z;
          glm::vec3 c = base * (0.5f + 0.55f * diffuse) * rim + glm::vec3(0.35f * specular);
          sum += glm::min(c, glm::vec3(1.0f));
          covered += 1.0f;
        }
      }
      if (covered == 0) continue;
      const glm::vec3 c = sum / covered;
      auto byte = [](float f) {
        return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
      };
      image.Set(x, y, {byte(c.x), byte(c.y), byte(c.z), byte(covered / (kSamples * kSamples))});
    }
  }
  // A thin dark rim keeps the white ball readable on the light pitch lines.
  Canvas canvas(image);
  canvas.FillRing(canvas.Centre(), radius - std::max(1.0f, radius * 0.035f), radius,
                  Color::Hex(0x2a2e35, 120));
  return image;
}

Image BallShadowTexture(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float r = static_cast<float>(size) * 0.5f;
  canvas.Fill(Shape::Circle(canvas.Centre(), r), Paint::Radial(canvas.Centre(), r,
                                                               {{0.0f, Color::Hex(0x000000, 120)},
                                                                {0.55f, Color::Hex(0x000000, 80)},
                                                                {1.0f, Color::Hex(0x000000, 0)}}));
  return image;
}

}  // namespace art
