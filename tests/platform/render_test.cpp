// Drawing: cameras, the 3D pass, textures, animators, particles and screenshots, on the offscreen target.
#include "platform/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::Color;
using engine::Device;
using engine::GameObject;
using engine::Texture;

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "render";
}

// Pitch grass: two shades in stripes across z, with a white halfway line.
std::shared_ptr<Texture> PitchTexture() {
  auto t = std::make_shared<Texture>(256, 384);
  for (int y = 0; y < t->height(); ++y) {
    for (int x = 0; x < t->width(); ++x) {
      const bool stripe = (y / 32) % 2 == 0;
      Color c = stripe ? Color::FromBytes(58, 150, 70) : Color::FromBytes(48, 132, 60);
      if (std::abs(y - t->height() / 2) < 2 || x < 3 || x >= t->width() - 3 || y < 3 ||
          y >= t->height() - 3) {
        c = Color::White();
      }
      t->SetPixel(x, y, c);
    }
  }
  t->Apply();
  return t;
}

// A striker design: a coloured disc face with a white ring and a dark centre mark.
std::shared_ptr<Texture> DiscTexture(Color face) {
  auto t = std::make_shared<Texture>(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const float r = std::hypot(static_cast<float>(x) - 63.5f, static_cast<float>(y) - 63.5f);
      Color c = face;
      if (r > 50 && r < 56) c = Color::White();
      if (r < 10) c = Color::FromBytes(30, 30, 40);
      t->SetPixel(x, y, c);
    }
  }
  t->Apply();
  return t;
}

struct Scene {
  Device device;
  engine::Renderer* renderer = nullptr;
  engine::Camera* camera = nullptr;

  Scene() {
    renderer = &device.AddSubsystem(std::make_unique<engine::Renderer>(device));
    GameObject& cam = device.CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    camera = &cam.AddComponent<engine::Camera>();
    camera->fieldOfView = 65;
    camera->backgroundColor = Color::FromBytes(20, 30, 45);
    cam.transform().SetPosition({0, 14, -6});
    cam.transform().LookAt({0, 0, 0.5f});
  }

  GameObject& Pitch() {
    GameObject& pitch = device.CreateGameObject("Pitch");
    pitch.transform().SetLocalScale({10, 1, 15});
    auto& mesh = pitch.AddComponent<engine::MeshRenderer>(
        engine::MeshKind::kPlane,
        std::vector{engine::Material::Create("grass", engine::Material::Shader::kUnlit, Color::White(),
                                             PitchTexture())});
    mesh.sortingOrder = -10;
    return pitch;
  }

  GameObject& Disc(const std::string& name, glm::vec3 at, Color face) {
    GameObject& disc = device.CreateGameObject(name);
    disc.transform().SetPosition(at);
    disc.transform().SetLocalScale({0.9f, 0.18f, 0.9f});
    disc.AddComponent<engine::MeshRenderer>(
        engine::MeshKind::kCylinder,
        std::vector{
            engine::Material::Create("rim", engine::Material::Shader::kLit, Color::FromBytes(235, 235, 240)),
            engine::Material::Create("face", engine::Material::Shader::kLit, Color::White(),
                                     DiscTexture(face))});
    return disc;
  }
};

TEST(Render, DiscTopShowsItsSecondMaterialAtTheProjectedCentre) {
  Scene scene;
  scene.Pitch();
  const Color red = Color::FromBytes(220, 40, 40);
  const Color blue = Color::FromBytes(40, 90, 220);
  GameObject& a = scene.Disc("Disc A", {-2, 0.09f, -3}, red);
  GameObject& b = scene.Disc("Disc B", {2.5f, 0.09f, 2}, blue);
  scene.device.Tick(1.0 / 60);

  auto frame = scene.renderer->Capture();
  ASSERT_TRUE(frame);
  std::filesystem::create_directories(PictureDir());
  ASSERT_FALSE(scene.renderer->Screenshot(PictureDir() / "discs.png"));
  for (auto [disc, face] : {std::pair{&a, red}, std::pair{&b, blue}}) {
    // A little off the centre mark, on the face colour.
    const glm::vec3 top = disc->transform().position() + glm::vec3(0.25f, 0.09f, 0);
    const glm::vec3 screen = scene.camera->WorldToScreenPoint(top);
    const engine::Color32 seen = frame->GetPixel32(static_cast<int>(screen.x), static_cast<int>(screen.y));
    const engine::Color32 want = face.To32();
    EXPECT_NEAR(seen.r, want.r, 12) << disc->name;
    EXPECT_NEAR(seen.g, want.g, 12) << disc->name;
    EXPECT_NEAR(seen.b, want.b, 12) << disc->name;
  }
}

}  // namespace
