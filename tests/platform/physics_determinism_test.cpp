// The same pitch (3D) and the same carrom board (2D), run twice, end in bit-identical states and hear
// the same reports, also when two devices step in turn in one process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/physics3d.h"

namespace {

using engine::Device;
using engine::GameObject;

// Folds bytes in one at a time with an XOR and then a multiply, so the result depends on each
// byte's value and on its place in the sequence. The order of Add calls is therefore part of the
// fingerprint.
class Hash {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ ^= bytes[i];
      value_ *= 1099511628211ull;
    }
  }
  // Hashes the object's raw bytes, which makes the comparison bitwise: 0.0f and -0.0f count as
  // different. Pass only types without padding or pointers, such as the vectors and quaternions
  // hashed below.
  template <class T>
  void Add(const T& value) {
    Add(&value, sizeof(value));
  }
  // Without this overload a string would match the template, which would hash its internal pointer
  // and differ from run to run.
  void Add(const std::string& text) { Add(text.data(), text.size()); }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 1469598103934665603ull;
};

// Hears every report of its object, in order.
struct Listener : engine::Component {
  // Not owned. It must be set before the first Tick, because Note dereferences it without a check.
  std::vector<std::string>* log = nullptr;
  // The listening object's name comes first: a Listener on GoalFar that is entered by the ball
  // logs "GoalFar enter Ball".
  void Note(const char* what, const GameObject& other) {
    log->push_back(gameObject().name + what + other.name);
  }
  void OnTriggerEnter(engine::Collider& o) override { Note(" enter ", o.gameObject()); }
  void OnTriggerStay(engine::Collider& o) override { Note(" stay ", o.gameObject()); }
  void OnTriggerExit(engine::Collider& o) override { Note(" exit ", o.gameObject()); }
  void OnCollisionEnter(const engine::Collision& c) override { Note(" hit ", c.gameObject()); }
  void OnTriggerEnter2D(engine::Collider2D& o) override { Note(" enter ", o.gameObject()); }
  void OnTriggerStay2D(engine::Collider2D& o) override { Note(" stay ", o.gameObject()); }
  void OnTriggerExit2D(engine::Collider2D& o) override { Note(" exit ", o.gameObject()); }
  void OnCollisionEnter2D(const engine::Collision2D& c) override { Note(" hit ", c.gameObject()); }
};

// A running scene: one device, its bodies and what they heard.
struct SceneRun {
  // Declared first so it outlives the device, whose teardown still reports exits.
  std::vector<std::string> reports;
  // Filled in by the scene builder. It holds raw pointers to bodies that live in the device, so
  // call it only while the device exists.
  std::function<void(Hash&)> hashBodies;
  std::unique_ptr<Device> device = std::make_unique<Device>();

  // Bodies go in first, in creation order, then the reports in the order they were heard. It reads
  // the state at the moment of the call, so two runs compare fairly only after the same number of
  // ticks.
  std::uint64_t Fingerprint() const {
    Hash hash;
    hashBodies(hash);
    for (const std::string& r : reports) hash.Add(r);
    return hash.value();
  }
};

// Ten discs and a ball on a walled pitch with goal triggers, every disc shot at once.
std::unique_ptr<SceneRun> Pitch(float nudge = 0) {
  // The run sits on the heap from the start because each Listener keeps the address of its
  // reports. Returning the unique_ptr moves only the pointer, so that address stays valid.
  auto run = std::make_unique<SceneRun>();
  Device& device = *run->device;
  device.AddSubsystem(std::make_unique<engine::Physics3D>());
  device.CreateGameObject("Pitch").AddComponent<engine::PlaneCollider>().material.friction = 0.3f;
  auto wall = [&](const char* name, glm::vec3 p, glm::vec3 size, bool trigger = false) {
    GameObject& o = device.CreateGameObject(name);
    o.transform().SetPosition(p);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    box.material.bounciness = 0.7f;
    auto& listener = o.AddComponent<Listener>();
    listener.log = &run->reports;
  };
  wall("WallLeft", {-5.5f, 0.5f, 0}, {1, 1, 17});
  wall("WallRight", {5.5f, 0.5f, 0}, {1, 1, 17});
  wall("WallNear", {0, 0.5f, -8.0f}, {12, 1, 1});
  wall("WallFar", {0, 0.5f, 8.0f}, {12, 1, 1});
  wall("GoalNear", {0, 0.5f, -7.0f}, {3, 1, 1}, true);
  wall("GoalFar", {0, 0.5f, 7.0f}, {3, 1, 1}, true);

  std::vector<engine::Rigidbody*> bodies;
  // Indices 0 to 9 are discs and 10 is the ball.
  for (int i = 0; i < 11; ++i) {
    const bool ball = i == 10;
    GameObject& o = device.CreateGameObject(ball ? "Ball" : "Disc" + std::to_string(i));
    // Discs stand 0.8 apart in x, from -3.6 to 3.6, with even ones at z -3 and odd ones at z 3.
    // Neighbours in a row are thus 1.6 apart, wider than a disc's 0.7 diameter, and nothing
    // overlaps at the start.
    const float x = ball ? 0.0f : -3.6f + 0.8f * static_cast<float>(i);
    const float z = ball ? 0.0f : (i % 2 ? 3.0f : -3.0f);
    o.transform().SetPosition({x, ball ? 0.25f : 0.1f, z});
    if (ball) {
      o.AddComponent<engine::SphereCollider>().radius = 0.25f;
    } else {
      auto& c = o.AddComponent<engine::CylinderCollider>();
      c.radius = 0.35f;
      c.height = 0.2f;
      c.material.bounciness = 0.6f;
    }
    auto& body = o.AddComponent<engine::Rigidbody>();
    body.drag = 0.4f;
    body.angularDrag = 0.6f;
    body.sleepLinearThreshold = 0.05f;
    body.sleepAngularThreshold = 0.05f;
    body.useConeFriction = false;
    if (!ball) {
      const float k = static_cast<float>(i);
      // Launches come from a formula rather than a random source, so each build repeats them
      // exactly. Disc0 gets {nudge, 0, -6} and Disc1 about {2.89, 0, -4.59}; the nudge touches
      // Disc0 alone.
      body.SetVelocity({3.0f * std::sin(1.3f * k) + (i == 0 ? nudge : 0.0f), 0, -6.0f * std::cos(0.7f * k)});
    }
    auto& listener = o.AddComponent<Listener>();
    listener.log = &run->reports;
    bodies.push_back(&body);
  }
  // Captures the vector by value, since the local one is gone once the builder returns.
  run->hashBodies = [bodies](Hash& hash) {
    for (const engine::Rigidbody* b : bodies) {
      hash.Add(b->transform().position());
      hash.Add(b->transform().rotation());
      hash.Add(b->velocity());
      hash.Add(b->angularVelocity());
    }
  };
  return run;
}

// Nineteen pucks in the centre, a striker shot into them, cushions and four pocket triggers.
std::unique_ptr<SceneRun> Carrom(float nudge = 0) {
  auto run = std::make_unique<SceneRun>();
  Device& device = *run->device;
  auto& physics = device.AddSubsystem(std::make_unique<engine::Physics2D>());
  physics.velocityThreshold = 0.05f;
  // Cushions carry no Listener, so a puck meeting one is logged only from the puck's side.
  auto cushion = [&](const char* name, glm::vec2 a, glm::vec2 b) {
    GameObject& o = device.CreateGameObject(name);
    auto& edge = o.AddComponent<engine::EdgeCollider2D>();
    edge.points = {a, b};
    edge.material.bounciness = 0.8f;
  };
  cushion("Left", {-2, -2}, {-2, 2});
  cushion("Right", {2, -2}, {2, 2});
  cushion("Bottom", {-2, -2}, {2, -2});
  cushion("Top", {-2, 2}, {2, 2});
  // With a radius of 0.15, a pocket centred at 1.85 reaches exactly to the cushion lines at 2.
  const glm::vec2 corners[] = {{-1.85f, -1.85f}, {1.85f, -1.85f}, {-1.85f, 1.85f}, {1.85f, 1.85f}};
  for (int i = 0; i < 4; ++i) {
    GameObject& o = device.CreateGameObject("Pocket" + std::to_string(i));
    o.transform().SetPosition({corners[i], 0});
    auto& c = o.AddComponent<engine::CircleCollider2D>();
    c.radius = 0.15f;
    c.isTrigger = true;
    o.AddComponent<Listener>().log = &run->reports;
  }
  std::vector<engine::Rigidbody2D*> bodies;
  // Returns the body so that the caller can adjust it further, as is done for the striker. It also
  // registers the body for hashing.
  auto puck = [&](std::string name, glm::vec2 p, float radius) -> engine::Rigidbody2D& {
    GameObject& o = device.CreateGameObject(std::move(name));
    o.transform().SetPosition({p, 0});
    auto& c = o.AddComponent<engine::CircleCollider2D>();
    c.radius = radius;
    c.material.bounciness = 0.9f;
    auto& body = o.AddComponent<engine::Rigidbody2D>();
    body.drag = 0.8f;
    body.angularDrag = 1.0f;
    o.AddComponent<Listener>().log = &run->reports;
    bodies.push_back(&body);
    return body;
  };
  for (int i = 0; i < 19; ++i) {
    // Puck 0 is the centre, 1 to 6 form the first ring and 7 to 18 the second.
    const int ring = i == 0 ? 0 : (i < 7 ? 1 : 2);
    const int slot = i == 0 ? 0 : (i < 7 ? i - 1 : i - 7);
    // Steps are 60 degrees on ring 1 and 30 on ring 2, in radians. Puck 8 has ring 2 and slot 1,
    // so it lands at about (0.355, 0.205).
    const float angle = ring == 1 ? 1.0472f * static_cast<float>(slot) : 0.5236f * static_cast<float>(slot);
    // Ring spacing of 0.205 against a puck diameter of 0.2 leaves a small gap, so the pack starts
    // close together without overlapping.
    const float r = 0.205f * static_cast<float>(ring);
    puck("Puck" + std::to_string(i), {r * std::cos(angle), r * std::sin(angle)}, 0.1f);
  }
  engine::Rigidbody2D& striker = puck("Striker", {0.3f, -1.5f}, 0.13f);
  striker.mass = 2.0f;
  // At 12 units a second the striker covers 0.24 in a 0.02 s tick, more than a puck's diameter,
  // which is the case continuous collision exists for.
  striker.continuousCollision = true;
  striker.SetVelocity({-1.5f + nudge, 12.0f});
  run->hashBodies = [bodies](Hash& hash) {
    for (const engine::Rigidbody2D* b : bodies) {
      hash.Add(b->transform().position());
      hash.Add(b->transform().rotation());
      hash.Add(b->velocity());
      hash.Add(b->angularVelocity());
    }
  };
  return run;
}

// At 0.02 s a tick this is 8 simulated seconds.
constexpr int kSteps = 400;

TEST(PhysicsDeterminism, RunsRepeatBitForBitAndWorldsShareNothing) {
  // Default arguments are not part of a function's type, so calls through this table must pass the
  // nudge explicitly.
  const std::function<std::unique_ptr<SceneRun>(float)> scenes[] = {Pitch, Carrom};
  for (const auto& make : scenes) {
    auto first = make(0);
    for (int i = 0; i < kSteps; ++i) first->device->Tick(0.02);
    // Built only after the first run has finished, so anything that run left behind in the process
    // would show up as a difference.
    auto second = make(0);
    for (int i = 0; i < kSteps; ++i) second->device->Tick(0.02);
    // Two empty logs would compare equal and prove nothing.
    ASSERT_FALSE(first->reports.empty()) << "the scene has contacts to report";
    EXPECT_EQ(first->reports, second->reports);
    EXPECT_EQ(first->Fingerprint(), second->Fingerprint());

    // Two worlds stepped in turn in one process see nothing of each other.
    auto a = make(0);
    auto b = make(0);
    for (int i = 0; i < kSteps; ++i) {
      a->device->Tick(0.02);
      b->device->Tick(0.02);
    }
    EXPECT_EQ(a->Fingerprint(), first->Fingerprint());
    EXPECT_EQ(b->Fingerprint(), first->Fingerprint());

    // The fingerprint does see the state: a nudge of one launch changes it.
    auto nudged = make(1e-3f);
    for (int i = 0; i < kSteps; ++i) nudged->device->Tick(0.02);
    // The nudge changes Disc0's sideways speed from 0 to 0.001 on the pitch, and the striker's
    // from -1.5 to -1.499 on the board.
    EXPECT_NE(nudged->Fingerprint(), first->Fingerprint());
  }
}

}  // namespace
