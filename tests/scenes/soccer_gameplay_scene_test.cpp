// The "soccergameplay" scene run headless: what its match start creates, and what the first player sees.
#include "scenes/soccer_gameplay_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "match/deterministic_script.h"
#include "match/player_animator.h"
#include "match/player_stop_detector.h"
#include "match/soccer_ball_handler.h"
#include "match/soccer_game_manager.h"
#include "match/trajectory_dots_script.h"
#include "match/trajectory_script.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/png.h"
#include "scenes/pitch_tuning.h"
#include "support/game_device.h"

namespace scenes {
namespace {

namespace pitch = scenes::pitch;
using core::PlayerType;
using match::SoccerGameManager;

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "scenes";
}

// A headless device in a room of its own (the room client's offline mode), on the match scene, after
// the first player's match start has created everything.
struct Match {
  engine::Device device;
  SoccerGameManager* controller = nullptr;

  explicit Match(int width = 720, int height = 1280) : device(Options(width, height)) {
    support::SetUpGame(device);
    auto& client = *engine::net::NetworkClient::Find(device);
    client.SetOfflineMode(true);
    client.CreateRoom("");
    device.LoadScene(kSoccerGameplayScene);
    device.Tick(1.0 / 60);
    controller = SoccerGameManager::Instance.GetFor(device);
    if (!controller) return;
    {
      engine::DeviceScope scope(device);
      controller->InstantiatePucks();
    }
    device.Advance(0.5);
  }

  static engine::DeviceOptions Options(int width, int height) {
    engine::DeviceOptions options;
    options.screen.width = width;
    options.screen.height = height;
    options.logger = engine::Logger::Create("scene-test", engine::LogLevel::warn);
    return options;
  }
};

TEST(SoccerGameplayScene, TheMatchStartCreatesTheDotsTheDiscsAndTheBallWithTheirParts) {
  Match match;
  ASSERT_NE(match.controller, nullptr);
  const SoccerGameManager& c = *match.controller;
  ASSERT_EQ(c.puckPositions.size(), 2u * pitch::kDiscsPerSide);
  ASSERT_EQ(c.pucks.size(), c.puckPositions.size() + 1);
  EXPECT_EQ(c.strikerTextures.size(), 10u) << "every design of the catalogue, in its order";

  // The dot holder: tagged, named by its creator, 40 dots each with a picture and a streamed view.
  engine::GameObject* dots = c.trajectory.get();
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->name, "Trajectory Dots");
  EXPECT_EQ(dots->tag, "Trajectory Dots");
  EXPECT_EQ(match.device.FindWithTag("Trajectory Dots"), dots);
  EXPECT_NE(dots->GetComponent<match::TrajectoryDotsScript>(), nullptr);
  ASSERT_EQ(dots->transform().childCount(), 40u);
  for (engine::Transform* dot : dots->transform().children()) {
    EXPECT_NE(dot->gameObject().GetComponent<engine::SpriteRenderer>(), nullptr);
    auto* view = dot->gameObject().GetComponent<engine::net::NetworkView>();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->viewId(), 0);
    EXPECT_NE(dot->gameObject().GetComponent<engine::net::TransformStreamer>(), nullptr);
  }

  for (std::size_t i = 0; i < c.pucks.size(); ++i) {
    const core::Puck& puck = c.pucks[i];
    engine::GameObject& object = puck.body->gameObject();
    SCOPED_TRACE(object.name);
    EXPECT_NE(object.GetComponent<engine::Collider>(), nullptr);
    EXPECT_NE(object.GetComponent<match::trajectoryScript>(), nullptr);
    EXPECT_NE(object.GetComponent<match::PlayerAnimator>(), nullptr);
    EXPECT_FALSE(puck.body->useConeFriction) << "DeterministicScript switched cone friction off";
    EXPECT_EQ(object.GetComponents<engine::net::NetworkView>().size(), 1u) << "one view shared by all parts";
    if (puck.isSoccerBall) {
      EXPECT_EQ(object.tag, "SoccerBall");
      EXPECT_NE(object.GetComponent<match::SoccerBallHandler>(), nullptr);
      EXPECT_NEAR(glm::length(object.transform().position() - glm::vec3(0, c.soccerYPosition, 0)), 0, 1e-3f);
      const std::uint32_t aimed =
          c.pucks.front().body->gameObject().GetComponent<match::trajectoryScript>()->layerMask;
      EXPECT_EQ(aimed & (1u << object.layer), 0u)
          << "the ball is on a layer the discs' aiming ray leaves out";
      EXPECT_NE(aimed & (1u << pitch::kGroundLayer), 0u) << "a drag over the pitch hits the pitch";
      continue;
    }
    EXPECT_EQ(object.tag, "Player");
    EXPECT_NE(object.GetComponent<match::trajectoryScript>()->layerMask & (1u << object.layer), 0u)
        << "a press on a disc hits it";
    EXPECT_NE(object.GetComponent<match::PlayerStopDetector>(), nullptr);
    auto* renderer = object.GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->materials.size(), 2u);
    EXPECT_TRUE(renderer->materials[1]->mainTexture) << "the top shows a striker design";
    engine::GameObject& indicator = object.transform().GetChild(0)->gameObject();
    EXPECT_EQ(puck.indicator.get(), &indicator);
    EXPECT_NE(indicator.GetComponent<engine::SpriteRenderer>(), nullptr);
    EXPECT_FALSE(indicator.activeSelf()) << "hidden until a turn shows it";
    // Lying flat on the pitch: the disc's axis, its local z, points up.
    EXPECT_NEAR(glm::dot(object.transform().rotation() * glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)), 1.0f,
                1e-4f);
  }
}

bool Green(engine::Color32 c) {
  return c.g > c.r + 30 && c.g > c.b + 30;
}

class FirstPlayersView : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FirstPlayersView, ShowsTheWholePitchAPlayerWouldRecognise) {
  const auto [width, height] = GetParam();
  Match match(width, height);
  ASSERT_NE(match.controller, nullptr);
  auto* renderer = match.device.GetSubsystem<engine::Renderer>();
  ASSERT_NE(renderer, nullptr);
  std::filesystem::create_directories(PictureDir());
  const auto file =
      PictureDir() / ("soccergameplay_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
  ASSERT_FALSE(renderer->Screenshot(file)) << file;
  const auto saved = art::LoadPng(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), width);
  EXPECT_EQ(saved->height(), height);

  // The checks below are about the camera's view of the pitch, so the match screen's panels (the score
  // bar, the searching panel of a match that has not begun) are taken away first.
  for (engine::Canvas* canvas : match.device.FindObjectsOfType<engine::Canvas>()) {
    canvas->gameObject().SetActive(false);
  }
  const auto frame = renderer->Capture();
  engine::Camera* camera = engine::Camera::main(match.device);
  ASSERT_NE(camera, nullptr);
  auto onScreen = [&](glm::vec3 world, float margin) {
    const glm::vec3 s = camera->WorldToScreenPoint(world);
    return s.z > 0 && s.x >= margin && s.y >= margin && s.x <= width - margin && s.y <= height - margin;
  };
  auto pixel = [&](glm::vec3 world) {
    const glm::vec3 s = camera->WorldToScreenPoint(world);
    return frame->GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // Both goals and the four corners of the boards, with a little room to spare.
  for (float x : {-1.0f, 1.0f}) {
    for (float z : {-1.0f, 1.0f}) {
      EXPECT_TRUE(
          onScreen({x * (pitch::kHalfWidth + 0.2f), pitch::kWallHeight, z * (pitch::kHalfLength + 0.2f)}, 4));
      EXPECT_TRUE(onScreen(
          {x * pitch::kGoalHalfWidth, pitch::kWallHeight, z * (pitch::kHalfLength + pitch::kGoalDepth)}, 4));
    }
  }
  // Grass between the lines; the ball on the centre spot, not grass.
  EXPECT_TRUE(Green(pixel({3.0f, 0, 3.4f})));
  EXPECT_TRUE(Green(pixel({-2.6f, 0, -1.0f})));
  const engine::Color32 ball = pixel({0, 2 * pitch::kBallRadius, 0});
  EXPECT_FALSE(Green(ball)) << "the ball covers the centre spot";
  // The discs show their sides' designs: the local side the default blue, the other side the red.
  for (std::size_t i = 0; i + 1 < match.controller->pucks.size(); ++i) {
    const glm::vec3 centre = match.controller->pucks[i].body->position();
    ASSERT_TRUE(onScreen(centre, 10));
    // Halfway between the centre and the rim, on the design's face.
    const engine::Color32 face = pixel(centre + glm::vec3(0.0f, pitch::kDiscHeight * 0.5f, 0.2f));
    const bool local = match.controller->pucks[i].playerType == PlayerType::FIRSTPLAYER;
    if (local) {
      EXPECT_GT(face.b, face.r + 40) << "disc " << i << " is blue";
    } else {
      EXPECT_GT(face.r, face.b + 40) << "disc " << i << " is red";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SoccerGameplayScene, FirstPlayersView,
                         ::testing::Values(std::pair{450, 800}, std::pair{720, 1280}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& size) {
                           return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });

}  // namespace
}  // namespace scenes
