#pragma once
// A device running the real scenes on the manual clock: the menu (which brings up the persistent sound
// player and match settings, as every run does) and then "soccergameplay", with the discs, the ball and
// the dot holder created as the first player's device creates them at the match start. The room client
// plays in its offline mode: a room of one, this device its master, creations made locally.

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "match/soccer_game_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "support/game_device.h"

namespace match::testing {

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr double kStep = 0.02;

inline engine::DeviceOptions PitchDeviceOptions(int width, int height, const std::string& name) {
  engine::DeviceOptions options;
  options.name = name;
  options.screen.width = width;
  options.screen.height = height;
  options.logger = engine::Logger::Create(name, engine::LogLevel::warn);
  return options;
}

class PitchDevice {
 public:
  explicit PitchDevice(int width = 720, int height = 1280, const std::string& name = "pitch")
      : device(PitchDeviceOptions(width, height, name)) {
    support::SetUpGame(device);
    Load("menu");
    EXPECT_TRUE(client().SetOfflineMode(true));
    EXPECT_TRUE(client().CreateRoom(""));
    device.Tick(kFrame);
  }

  engine::net::NetworkClient& client() { return *engine::net::NetworkClient::Find(device); }

  // Loads a scene and runs the frame at whose end it is built.
  void Load(const char* scene) {
    device.LoadScene(scene);
    device.Tick(kFrame);
  }

  SoccerGameManager& controller() {
    SoccerGameManager* c = SoccerGameManager::Instance.GetFor(device);
    EXPECT_NE(c, nullptr) << "the match scene publishes its controller";
    return *c;
  }

  // The match start's creations on this device, then one frame so the new bodies start.
  void CreatePucks() {
    {
      engine::DeviceScope scope(device);
      controller().InstantiatePucks();
    }
    device.Tick(kFrame);
  }

  // The match scene with its discs and ball, left to come to rest (every body starts awake).
  void LoadAndCreate() {
    Load("soccergameplay");
    CreatePucks();
    device.Advance(1.0);
  }

  engine::Rigidbody& Body(std::size_t registryIndex) {
    engine::Rigidbody* body = controller().pucks.at(registryIndex).body.get();
    EXPECT_NE(body, nullptr);
    return *body;
  }
  std::size_t BallIndex() { return controller().pucks.size() - 1; }
  engine::Rigidbody& Ball() { return Body(BallIndex()); }
  std::vector<engine::Rigidbody*> Bodies() {
    std::vector<engine::Rigidbody*> bodies;
    for (const core::Puck& puck : controller().pucks) bodies.push_back(puck.body.get());
    return bodies;
  }

  // A push that lasts exactly one physics step, as the shot's kick does.
  void Kick(engine::Rigidbody& body, const glm::vec3& force) {
    engine::DeviceScope scope(device);
    body.AddForce(force);
  }
  // Moves a body to `position` with velocity `v`, as a teleport seen by the next physics step.
  void Place(engine::Rigidbody& body, const glm::vec3& position, const glm::vec3& v = glm::vec3(0.0f)) {
    engine::DeviceScope scope(device);
    body.transform().SetPosition(position);
    body.SetVelocity(v);
  }
  // Exactly one physics step (and one frame).
  void Step() { device.Tick(kStep); }

  std::vector<std::string> StartedSounds() {
    return device.GetSubsystem<engine::Audio>()->TakeStartedSounds();
  }

  engine::Renderer& renderer() { return *device.GetSubsystem<engine::Renderer>(); }

  engine::Device device;
};

// One device for a whole test program, as a phone plays match after match: generating the art and the
// sounds is what costs, and the device makes them once. Every test loads the pitch afresh.
class PitchTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!shared_) shared_ = std::make_unique<PitchDevice>();
  }
  static void TearDownTestSuite() { shared_.reset(); }

 protected:
  void SetUp() override {
    p().LoadAndCreate();
    p().StartedSounds();  // what the formation's arrival sounded is not the test's
  }
  static PitchDevice& p() { return *shared_; }

 private:
  // The suite's device: made before the first test, dropped after the last.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<PitchDevice> shared_;
};

template <class T>
class PitchTestWithParam : public PitchTest, public ::testing::WithParamInterface<T> {};

}  // namespace match::testing
