// The 3D physics kind against real Bullet: sleep to exact rest, forces, triggers, ray casts, continuous
// collision, collision reports, kinematic bodies and teleports.
#include "platform/physics3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Collision;
using engine::CylinderCollider;
using engine::Device;
using engine::ForceMode;
using engine::GameObject;
using engine::Physics3D;
using engine::PlaneCollider;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::SphereCollider;

// Scenes of balls, discs, boxes and a ground plane are advanced in ticks of this length, and the
// tests then look at body state, recorded reports or ray hits. At 0.02 s, 50 ticks make one
// second, and the comments below use this to turn speeds into distance per step: speed 3 is 0.06,
// speed 150 is 3. Step counts are chosen so that an expected hit or exit falls inside the run.
constexpr double kStep = 0.02;

// Separate ticks of equal length, so a count of steps is also the count of fixed updates and stay
// reports that the tests rely on.
void Steps(Device& device, int count) {
  for (int i = 0; i < count; ++i) device.Tick(kStep);
}

// A device and its world for a single case; it is built again inside each loop, so sleeping bodies
// and open contacts do not leak from one case to the next. Objects from the helpers belong to it
// and must not outlive it.
struct Scene {
  Device device;
  // Needs the device already constructed, so the order of these two members matters.
  Physics3D& physics = device.AddSubsystem(std::make_unique<Physics3D>());

  GameObject& Plane() {
    GameObject& o = device.CreateGameObject("Pitch");
    o.AddComponent<PlaneCollider>();
    return o;
  }
  // Has no rigidbody, so it stands still as wall, crate or goal. The size is the full edge length:
  // a size of 2 reaches 1 from the centre, which the distances in the tests build on.
  GameObject& Box(std::string name, glm::vec3 position, glm::vec3 size, bool trigger = false) {
    GameObject& o = device.CreateGameObject(std::move(name));
    o.transform().SetPosition(position);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
  }
  // The body is returned with its default settings, gravity included; tests that want it to float
  // must turn useGravity off before the first step.
  Rigidbody& Ball(std::string name, glm::vec3 position, float radius = 0.25f) {
    GameObject& o = device.CreateGameObject(std::move(name));
    o.transform().SetPosition(position);
    o.AddComponent<SphereCollider>().radius = radius;
    return o.AddComponent<Rigidbody>();
  }
  // The cylinder is 0.2 high, so its centre lies 0.1 above the ground when it rests on a face.
  // Tests therefore place it at y = 0.1, where it neither drops nor starts inside the plane.
  Rigidbody& Disc(std::string name, glm::vec3 position) {
    GameObject& o = device.CreateGameObject(std::move(name));
    o.transform().SetPosition(position);
    auto& cylinder = o.AddComponent<CylinderCollider>();
    cylinder.radius = 0.5f;
    cylinder.height = 0.2f;
    return o.AddComponent<Rigidbody>();
  }
};

// Every report a component hears, as text.
struct Recorder : engine::Component {
  std::vector<std::string> heard;
  // Full copies, because velocities and contacts are checked after the step that reported them is
  // over.
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& other) override { heard.push_back("enter " + other.gameObject().name); }
  void OnTriggerStay(Collider& other) override { heard.push_back("stay " + other.gameObject().name); }
  void OnTriggerExit(Collider& other) override { heard.push_back("exit " + other.gameObject().name); }
  void OnCollisionEnter(const Collision& collision) override {
    heard.push_back("collide " + collision.gameObject().name);
    collisions.push_back(collision);
  }
};

// Runs of the same report collapse into one, so sequences read as "enter, stay, exit".
std::vector<std::string> Collapsed(const std::vector<std::string>& reports) {
  std::vector<std::string> out;
  for (const std::string& r : reports) {
    // Compares with the last kept entry only, so equal reports with something else between them
    // both survive. The check for an empty list protects back().
    if (out.empty() || out.back() != r) out.push_back(r);
  }
  return out;
}

// Damping brings a velocity close to zero but not to it, so exact zeros show that sleep clears
// what is left. The table covers sliding, rolling and free floating, because friction and rolling
// contact bring bodies to rest in different ways.
TEST(Physics3D, SlowlyDampedBodiesEndWithVelocitiesOfExactlyZero) {
  struct Case {
    const char* name;
    bool disc;  // a cylinder sliding on its face, else a rolling ball
    bool gravity;
    float drag;
    float angularDrag;
    glm::vec3 velocity;
    glm::vec3 spin;
  };
  const Case cases[] = {
      {"disc sliding on the pitch", true, true, 0.3f, 0.5f, {2.0f, 0, 1.0f}, {0, 3.0f, 0}},
      {"ball rolling on the pitch", false, true, 0.2f, 0.8f, {1.5f, 0, -0.5f}, {0, 0, 0}},
      {"ball floating, drag only", false, false, 1.0f, 1.0f, {0.7f, 0.2f, 0}, {1.0f, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    if (c.gravity) scene.Plane();
    // Both start heights put the body just on the plane: half the disc's height is 0.1 and the
    // ball's radius is 0.25. The floating case has no plane at all.
    Rigidbody& body = c.disc ? scene.Disc("body", {0, 0.1f, 0}) : scene.Ball("body", {0, 0.25f, 0});
    body.useGravity = c.gravity;
    body.drag = c.drag;
    body.angularDrag = c.angularDrag;
    body.sleepLinearThreshold = 0.02f;
    body.sleepAngularThreshold = 0.02f;
    body.sleepTime = 0.3f;
    body.SetVelocity(c.velocity);
    body.SetAngularVelocity(c.spin);
    // Guards against a body that never moved, which would satisfy every check for rest.
    Steps(scene.device, 5);
    ASSERT_GT(glm::length(body.velocity()), 0.0f);
    // 1500 steps are 30 simulated seconds, enough for the slow rolling case to drop below its
    // thresholds and stay there for the sleep time of 0.3 s.
    Steps(scene.device, 1500);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_EQ(body.velocity(), glm::vec3(0.0f));
    EXPECT_EQ(body.angularVelocity(), glm::vec3(0.0f));
    // Zero velocity alone would not rule out small position corrections by the solver, so the
    // position is held against a later one and must be identical.
    const glm::vec3 rest = body.transform().position();
    Steps(scene.device, 10);
    EXPECT_EQ(body.transform().position(), rest) << "a sleeping body does not creep";
  }
}

// Applies one push during the first fixed step only.
struct OnePush : engine::Component {
  glm::vec3 amount{0.0f};
  ForceMode mode = ForceMode::kForce;
  bool done = false;
  void FixedUpdate() override {
    // Later steps return here, so any change of velocity after the first step must come from a
    // push that was kept too long.
    if (done) return;
    done = true;
    gameObject().GetComponent<Rigidbody>()->AddForce(amount, mode);
  }
};

// With mass 2 and a push of (3, -1, 4), the modes differ in whether they divide by the mass and
// multiply by the step: a force gives (0.03, -0.01, 0.04), an acceleration (0.06, -0.02, 0.08), an
// impulse (1.5, -0.5, 2), and a velocity change the push itself.
TEST(Physics3D, AForceLastsExactlyOneStepAndEveryModeGivesItsVelocityChange) {
  const float mass = 2.0f;
  const glm::vec3 push(3.0f, -1.0f, 4.0f);
  struct Case {
    ForceMode mode;
    glm::vec3 expected;
  };
  const float h = static_cast<float>(kStep);
  const Case cases[] = {
      {ForceMode::kForce, push / mass * h},
      {ForceMode::kAcceleration, push * h},
      {ForceMode::kImpulse, push / mass},
      {ForceMode::kVelocityChange, push},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Scene scene;
    Rigidbody& body = scene.Ball("body", {0, 5, 0});
    // Gravity would add a downward speed of its own in every step and hide the small change
    // expected from a force.
    body.useGravity = false;
    body.mass = mass;
    body.angularDrag = 0;
    auto& pusher = body.gameObject().AddComponent<OnePush>();
    pusher.amount = push;
    pusher.mode = c.mode;
    Steps(scene.device, 1);
    const glm::vec3 after = body.velocity();
    EXPECT_NEAR(after.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(after.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(after.z, c.expected.z, 1e-5f);
    Steps(scene.device, 5);
    EXPECT_EQ(body.velocity(), after) << "nothing keeps pushing after the step";
  }
}

// Each waker gets a new scene with a disc already asleep. The body must count as awake at once,
// before any step, and must have moved after a single one; if it stayed asleep, the push would be
// lost.
TEST(Physics3D, ASleepingBodyIsWokenByAForceOrAVelocityChange) {
  const std::function<void(Rigidbody&)> wakers[] = {
      [](Rigidbody& b) {
        b.AddForce({50, 0, 0});
      },
      [](Rigidbody& b) {
        b.AddForce({1, 0, 0}, ForceMode::kImpulse);
      },
      [](Rigidbody& b) {
        b.SetVelocity({1, 0, 0});
      },
  };
  for (const auto& wake : wakers) {
    Scene scene;
    scene.Plane();
    Rigidbody& body = scene.Disc("disc", {0, 0.1f, 0});
    Steps(scene.device, 60);
    // A precondition of the test: on a disc that was still awake the waker would prove nothing.
    ASSERT_TRUE(body.IsSleeping());
    wake(body);
    EXPECT_FALSE(body.IsSleeping());
    Steps(scene.device, 1);
    EXPECT_GT(body.transform().position().x, 0.0f);
  }
}

// The goal reaches 1 from the origin and the ball's radius is 0.25, so they overlap while the
// ball's centre is within 1.25 along an axis.
TEST(Physics3D, TriggerReportsFollowTheOverlap) {
  // A static trigger box at the origin and a floating ball; each scenario acts on the ball once it has
  // been inside for a while and checks what the trigger heard and what the ball heard.
  struct Case {
    const char* name;
    glm::vec3 start;
    glm::vec3 velocity;
    std::function<void(Scene&, Rigidbody&)> act;  // run after 30 steps
    std::vector<std::string> trigger;
    std::vector<std::string> ball;
  };
  // The ball that passes through goes 0.06 a step from x = -3. It enters at about step 30 and
  // leaves at about step 71 of the 90, which is why the run after the action is so long.
  const Case cases[] = {
      {"passes through",
       {-3, 0, 0},
       {3, 0, 0},
       nullptr,
       {"enter ball", "stay ball", "exit ball"},
       {"enter Goal", "stay Goal", "exit Goal"}},
      {"teleported in",
       {-9, 0, 0},
       {0, 0, 0},
       [](Scene&, Rigidbody& b) {
         // From x = -9 straight to the inside, so no step ever sees the ball cross the goal's
         // face.
         b.transform().SetPosition({0.2f, 0, 0});
       },
       {"enter ball", "stay ball"},
       {"enter Goal", "stay Goal"}},
      {"destroyed inside",
       {0, 0, 0},
       {0, 0, 0},
       [](Scene& s, Rigidbody& b) { s.device.Destroy(b.gameObject()); },
       {"enter ball", "stay ball", "exit ball"},
       {"enter Goal", "stay Goal"}},
      {"collider disabled inside",
       {0, 0, 0},
       {0, 0, 0},
       [](Scene&, Rigidbody& b) { b.gameObject().GetComponent<SphereCollider>()->enabled = false; },
       {"enter ball", "stay ball", "exit ball"},
       {"enter Goal", "stay Goal", "exit Goal"}},
      {"object deactivated inside",
       {0, 0, 0},
       {0, 0, 0},
       [](Scene&, Rigidbody& b) { b.gameObject().SetActive(false); },
       {"enter ball", "stay ball", "exit ball"},
       {"enter Goal", "stay Goal"}},
      {"moved out by game code",
       {0, 0, 0},
       {0, 0, 0},
       [](Scene&, Rigidbody& b) {
         // A height of 4 is far outside the 1.25 of overlap. The ball is still active, so unlike
         // after destruction or deactivation it hears the exit too.
         b.transform().SetPosition({0, 4, 0});
       },
       {"enter ball", "stay ball", "exit ball"},
       {"enter Goal", "stay Goal", "exit Goal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    GameObject& goal = scene.Box("Goal", {0, 0, 0}, {2, 2, 2}, true);
    auto& goalEar = goal.AddComponent<Recorder>();
    Rigidbody& ball = scene.Ball("ball", c.start);
    ball.useGravity = false;
    ball.SetVelocity(c.velocity);
    auto& ballEar = ball.gameObject().AddComponent<Recorder>();
    // Some scenarios destroy the ball and its recorder with it. The handle tells afterwards
    // whether the recorder may still be read.
    engine::Ref<Recorder> ballEarRef = ballEar;
    Steps(scene.device, 30);
    std::vector<std::string> ballHeard;
    if (c.act) {
      // Taken before the action, as the log may be gone after it. With no action the copy is not
      // needed: the recorder survives and its whole log is read at the end.
      ballHeard = ballEar.heard;
      c.act(scene, ball);
    }
    Steps(scene.device, 60);
    if (ballEarRef) ballHeard = ballEarRef->heard;
    // How many stays there were depends on the timing, so only the order of the different reports
    // is compared.
    EXPECT_EQ(Collapsed(goalEar.heard), c.trigger);
    EXPECT_EQ(Collapsed(ballHeard), c.ball);
  }
}

TEST(Physics3D, ABodyAsleepInsideATriggerKeepsReportingStay) {
  Scene scene;
  scene.Plane();
  // The box spans heights 0 to 1 and the disc lies between 0 and 0.2, so the disc is inside while
  // it rests on the plane.
  GameObject& mouth = scene.Box("Mouth", {0, 0.5f, 0}, {3, 1, 3}, true);
  auto& ear = mouth.AddComponent<Recorder>();
  Rigidbody& disc = scene.Disc("disc", {0, 0.1f, 0});
  Steps(scene.device, 80);
  ASSERT_TRUE(disc.IsSleeping());
  // After this only the next ten steps are in the log, which lets the check ask for exactly one
  // stay per step, with no enter or exit among them.
  ear.heard.clear();
  Steps(scene.device, 10);
  EXPECT_EQ(ear.heard, std::vector<std::string>(10, "stay disc"));
}

// The collider sits on the child and the body on the root. Reports must reach the components of
// both objects, so that a script next to the body works without knowing which child carries the
// shape.
TEST(Physics3D, ReportsOfAColliderOnAChildAlsoReachTheBodyObject) {
  Scene scene;
  scene.Box("Goal", {0, 0, 0}, {2, 2, 2}, true);
  GameObject& root = scene.device.CreateGameObject("root");
  root.transform().SetPosition({0, 0, 0});
  auto& body = root.AddComponent<Rigidbody>();
  body.useGravity = false;
  GameObject& child = scene.device.CreateGameObject("child", &root.transform());
  child.transform().SetLocalPosition({0, 0.5f, 0});
  child.AddComponent<SphereCollider>().radius = 0.2f;
  auto& rootEar = root.AddComponent<Recorder>();
  auto& childEar = child.AddComponent<Recorder>();
  // Two steps are the least that can show both reports, an enter and then a stay.
  Steps(scene.device, 2);
  EXPECT_EQ(Collapsed(rootEar.heard), (std::vector<std::string>{"enter Goal", "stay Goal"}));
  EXPECT_EQ(Collapsed(childEar.heard), (std::vector<std::string>{"enter Goal", "stay Goal"}));
  // The child has no body of its own, so the collider must find the one on its parent.
  EXPECT_EQ(child.GetComponent<SphereCollider>()->attachedRigidbody(), &body);
}

// The crate's underside is at 0.55, above the top of the solid ball at 0.25, so the ball passes
// beneath it and only the sensor of radius 1 reaches it. The overlap lasts from about x = 1.9 to
// 4.1, and 150 steps at 0.04 end at x = 6.
TEST(Physics3D, ATriggerOnAMovingBodyTravelsWithItWithoutStoppingIt) {
  Scene scene;
  scene.Box("Crate", {3, 0.8f, 0}, {0.5f, 0.5f, 0.5f});
  Rigidbody& carrier = scene.Ball("carrier", {0, 0, 0});
  carrier.useGravity = false;
  carrier.angularDrag = 0;
  GameObject& sensor = scene.device.CreateGameObject("Sensor", &carrier.transform());
  auto& reach = sensor.AddComponent<SphereCollider>();
  reach.radius = 1.0f;
  reach.isTrigger = true;
  auto& ear = carrier.gameObject().AddComponent<Recorder>();
  carrier.SetVelocity({2, 0, 0});
  Steps(scene.device, 150);
  EXPECT_EQ(Collapsed(ear.heard), (std::vector<std::string>{"enter Crate", "stay Crate", "exit Crate"}));
  // Compared exactly: even a faint contact response from the sensor would change the velocity.
  EXPECT_EQ(carrier.velocity(), glm::vec3(2, 0, 0)) << "a trigger has no contact response";
  EXPECT_NEAR(carrier.transform().position().x, 6.0f, 1e-3f);
}

// Three targets stand in line along z. Their front faces are at 3 - 0.5 = 2.5, 6 - 0.5 = 5.5 and 9
// - 0.5 = 8.5, and each row hides the nearer ones by layer or by the trigger flag.
TEST(Physics3D, RaycastHitsTheNearestColliderOnTheMaskedLayers) {
  Scene scene;
  GameObject& near = scene.Box("near", {0, 0, 3}, {2, 2, 1});
  near.layer = 0;
  GameObject& middle = scene.Box("middle", {0, 0, 6}, {2, 2, 1}, true);
  middle.layer = 3;
  Rigidbody& far = scene.Ball("far", {0, 0, 9}, 0.5f);
  far.useGravity = false;
  far.gameObject().layer = 5;
  struct Case {
    std::uint32_t mask;
    bool hitTriggers;
    const char* hit;  // null: nothing
    float distance;
  };
  // ~1u clears the bit of layer 0 and so hides "near". The middle box is a trigger, so switching
  // triggers off uncovers the ball behind it. Layer 7 holds nothing.
  const Case cases[] = {
      {Physics3D::kAllLayers, true, "near", 2.5f},
      {~1u, true, "middle", 5.5f},
      {~1u, false, "far", 8.5f},
      {1u << 5, true, "far", 8.5f},
      {1u << 7, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit ? c.hit : "nothing");
    // The direction has length 2 on purpose: the distance must come out in world units, not in
    // multiples of the direction.
    const auto hit = scene.physics.Raycast({0, 0, 0}, {0, 0, 2}, 100, c.mask, c.hitTriggers);
    if (!c.hit) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject().name, c.hit);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    // The ray starts at the origin and runs along z, so the z of the hit point equals the
    // distance.
    EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(static_cast<bool>(hit->rigidbody), std::string(c.hit) == "far");
  }
  EXPECT_FALSE(scene.physics.Raycast({0, 0, 0}, {0, 0, 1}, 2.0f)) << "beyond maxDistance";
  near.transform().SetPosition({0, 0, 20});
  const auto moved = scene.physics.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(moved);
  // The middle box is hit although it is a trigger, so a ray cast without further arguments
  // includes triggers.
  EXPECT_EQ(moved->gameObject().name, "middle") << "a query sees objects moved since the last step";
}

// The wall is 0.2 thick, from x = 9.9 to 10.1. At speeds 30, 150 and 400 a body moves about 0.6, 3
// and 8 in a step, so the faster ones can go from one side to the other between two steps.
TEST(Physics3D, AFastBodyDoesNotTunnelThroughAThinWall) {
  struct Case {
    bool disc;
    float speed;
    bool continuous;
    bool expectStopped;
  };
  // Without the sweep the disc at 150 stands near 9 and then near 12. Its radius is 0.5, so it
  // touches the wall at neither place, and the contact is missed.
  const Case cases[] = {
      {true, 30, true, true},   {true, 150, true, true},   {true, 400, true, true},
      {false, 150, true, true}, {true, 150, false, false},  // without the sweep it does pass through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.disc ? "disc " : "ball ") << c.speed
                                    << (c.continuous ? "" : " no ccd"));
    Scene scene;
    scene.Plane();
    scene.Box("Wall", {10.0f, 0.5f, 0}, {0.2f, 1.0f, 10.0f});
    Rigidbody& body = c.disc ? scene.Disc("body", {0, 0.1f, 0}) : scene.Ball("body", {0, 0.25f, 0});
    body.continuousCollision = c.continuous;
    body.SetVelocity({c.speed, 0, 0});
    // Even at the lowest speed 30 steps would cover about 18, so a body that ends short of the
    // wall was stopped by it and did not merely run out of time.
    Steps(scene.device, 30);
    const float x = body.transform().position().x;
    if (c.expectStopped) {
      EXPECT_LT(x, 9.9f);
    } else {
      EXPECT_GT(x, 10.1f);
    }
  }
}

TEST(Physics3D, CollisionEnterCarriesTheImpactVelocityAndReportsOncePerContact) {
  Scene scene;
  // Frictionless, so the impact speed is the launch speed.
  scene.Plane().GetComponent<Collider>()->material.friction = 0;
  scene.Box("Wall", {3.0f, 0.5f, 0}, {0.5f, 1.0f, 4.0f});
  Rigidbody& striker = scene.Disc("striker", {0, 0.1f, 0});
  // Replaces the whole material, not just the two named values.
  striker.gameObject().GetComponent<Collider>()->material = {.friction = 0, .bounciness = 0.8f};
  Rigidbody& target = scene.Disc("target", {0, 0.1f, 2.0f});
  target.gameObject().GetComponent<Collider>()->material.friction = 0;
  auto& strikerEar = striker.gameObject().AddComponent<Recorder>();
  auto& targetEar = target.gameObject().AddComponent<Recorder>();
  // Lets both discs settle first. Their first contact with the pitch is itself a collision, and
  // once it is cleared from the logs, the counts below hold only the hits under test.
  Steps(scene.device, 10);
  strikerEar.heard.clear();
  strikerEar.collisions.clear();
  targetEar.collisions.clear();

  striker.SetVelocity({4.0f, 0, 0});
  Steps(scene.device, 40);
  // The wall's face is at 2.75 and the disc's radius is 0.5, so the hit comes at x = 2.25, about
  // 28 steps in at 0.08 a step. Exactly one entry also shows that the lasting contact with the
  // pitch is not reported again.
  ASSERT_EQ(strikerEar.collisions.size(), 1u);
  const Collision& hit = strikerEar.collisions[0];
  EXPECT_EQ(hit.gameObject().name, "Wall");
  EXPECT_FALSE(hit.rigidbody) << "the wall is static";
  // The sign follows the listener: its own velocity minus the other's. After the rebound it would
  // be negative.
  EXPECT_NEAR(hit.relativeVelocity.x, 4.0f, 0.1f) << "the speed of the impact, not of the rebound";
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_NEAR(hit.contacts[0].normal.x, -1.0f, 1e-3f) << "from the wall towards the disc";
  EXPECT_LT(striker.velocity().x, 0.0f) << "it bounced";

  // Disc on disc: both sides hear it, with opposite relative velocities.
  striker.transform().SetPosition({0, 0.1f, 0});
  striker.SetVelocity({0, 0, 3.0f});
  // The reference to the first hit points into this list and must not be read after it is emptied.
  strikerEar.collisions.clear();
  // The discs start 2 apart and touch at 1, so at 0.06 a step they meet after about 17 of these
  // steps.
  Steps(scene.device, 40);
  ASSERT_EQ(strikerEar.collisions.size(), 1u);
  // This log was last cleared before the first launch, so a single entry also shows that the run
  // into the wall did not touch the target.
  ASSERT_EQ(targetEar.collisions.size(), 1u);
  EXPECT_EQ(strikerEar.collisions[0].gameObject().name, "target");
  EXPECT_TRUE(strikerEar.collisions[0].rigidbody);
  EXPECT_NEAR(strikerEar.collisions[0].relativeVelocity.z, 3.0f, 0.1f);
  EXPECT_NEAR(targetEar.collisions[0].relativeVelocity.z, -3.0f, 0.1f);
}

TEST(Physics3D, TeleportKeepsVelocityAndKinematicBodiesFollowTheirTransformAndPush) {
  Scene scene;
  Rigidbody& ball = scene.Ball("ball", {0, 0, 0});
  ball.useGravity = false;
  ball.SetVelocity({1, 0, 0});
  Steps(scene.device, 1);
  ball.transform().SetPosition({5, 5, 5});
  // Read before any step: the body must report the new place at once, not only after the
  // simulation has taken it over.
  EXPECT_EQ(ball.position(), glm::vec3(5, 5, 5));
  Steps(scene.device, 1);
  // One step at speed 1 adds 0.02 to the new position, so the velocity from before the jump is
  // still in effect.
  EXPECT_NEAR(ball.transform().position().x, 5.02f, 1e-4f);
  EXPECT_EQ(ball.velocity(), glm::vec3(1, 0, 0));

  // A kinematic paddle moved by its transform pushes a resting ball along.
  Rigidbody& paddle = scene.Ball("paddle", {0, 0, 10}, 0.5f);
  paddle.isKinematic = true;
  Rigidbody& hit = scene.Ball("hit", {1.0f, 0, 10}, 0.25f);
  hit.useGravity = false;
  // The paddle goes 0.05 a step, a speed of 2.5, and meets the ball when the centres are 0.75
  // apart. It ends at x = 1, so the ball must be at about 1.75 or beyond. Its velocity shows that
  // it was pushed and not just shifted out of the way.
  for (int i = 1; i <= 20; ++i) {
    paddle.transform().SetPosition({0.05f * static_cast<float>(i), 0, 10});
    Steps(scene.device, 1);
  }
  EXPECT_NEAR(paddle.transform().position().x, 1.0f, 1e-5f) << "physics never moves a kinematic body";
  EXPECT_GT(hit.transform().position().x, 1.5f);
  EXPECT_GT(hit.velocity().x, 0.5f);

  // Back to dynamic: it starts at rest unless a velocity was given meanwhile.
  paddle.isKinematic = false;
  // The speed of 2.5 that came from moving the transform must not turn into momentum on release. A
  // velocity set while the body is kinematic, as below, is kept.
  EXPECT_EQ(paddle.velocity(), glm::vec3(0.0f));
  paddle.isKinematic = true;
  paddle.SetVelocity({0, 2, 0});
  paddle.isKinematic = false;
  EXPECT_EQ(paddle.velocity(), glm::vec3(0, 2, 0));

  // MovePosition on a kinematic body lands exactly there after the step.
  Rigidbody& lift = scene.Ball("lift", {0, -20, 0});
  lift.isKinematic = true;
  lift.MovePosition({0, -19, 0});
  Steps(scene.device, 1);
  EXPECT_EQ(lift.transform().position(), glm::vec3(0, -19, 0));
}

// Pushes against the frozen axes in several ways at once: gravity, a start velocity of 5, a force
// and a torque. The height must remain exactly 3, while the free x axis goes its normal way, 20
// steps of 0.02.
TEST(Physics3D, FrozenAxesHoldAgainstGravityForcesAndVelocities) {
  Scene scene;
  Rigidbody& body = scene.Ball("body", {0, 3, 0});
  body.constraints = RigidbodyConstraints::kFreezePositionY | RigidbodyConstraints::kFreezeRotation;
  body.SetVelocity({1, 5, 0});
  body.AddForce({0, 100, 0});
  body.AddTorque({0, 0, 10}, ForceMode::kImpulse);
  Steps(scene.device, 20);
  EXPECT_EQ(body.transform().position().y, 3.0f);
  EXPECT_NEAR(body.transform().position().x, 0.4f, 1e-3f);
  EXPECT_EQ(body.angularVelocity(), glm::vec3(0.0f));
}

TEST(Physics3D, ConeFrictionBrakesAlongTheSlideAndFixedAxesBendThePath) {
  // A block-like slider (a ball that may not turn) launched diagonally to the contact plane's fixed axes:
  // cone friction brakes along the motion, so it stops on its line; two independently clamped axes brake
  // each component alike, so the smaller one stops first and the path bends towards x.
  auto angleOfTravel = [](bool cone) {
    Scene scene;
    scene.Plane();
    Rigidbody& slider = scene.Ball("slider", {0, 0.25f, 0});
    slider.constraints = RigidbodyConstraints::kFreezeRotation;
    slider.useConeFriction = cone;
    // Lets the contact with the plane settle first, so friction acts in full from the moment of
    // launch.
    Steps(scene.device, 10);
    slider.SetVelocity({3.0f, 0, 1.0f});
    Steps(scene.device, 100);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a lambda that returns a number.
    EXPECT_TRUE(slider.IsSleeping());
    const glm::vec3 p = slider.transform().position();
    // The slider starts above the origin, so its final position gives the overall direction of the
    // path.
    return std::atan2(p.z, p.x);
  };
  const float intended = std::atan2(1.0f, 3.0f);
  EXPECT_NEAR(angleOfTravel(true), intended, 1e-3f);
  // With equal braking on both axes the distances grow with the square of the speeds, 9 to 1, so
  // the angle comes to about 0.11 instead of the intended 0.32. The margin of 0.1 separates the
  // two clearly.
  EXPECT_LT(angleOfTravel(false), intended - 0.1f);
}

// Both worlds get the same ray, and only the device that owns the sphere may report a hit. No step
// is taken, so the query must find a collider that was only just added.
TEST(Physics3D, EnsureAddsOneWorldPerDevice) {
  Device a;
  Device b;
  Physics3D& pa = Physics3D::Ensure(a);
  EXPECT_EQ(&Physics3D::Ensure(a), &pa);
  EXPECT_NE(&Physics3D::Ensure(b), &pa);
  GameObject& o = a.CreateGameObject("o");
  o.AddComponent<SphereCollider>();
  EXPECT_TRUE(pa.Raycast({0, 0, -5}, {0, 0, 1}));
  EXPECT_FALSE(Physics3D::Ensure(b).Raycast({0, 0, -5}, {0, 0, 1}));
}

}  // namespace
