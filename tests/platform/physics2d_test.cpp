// The 2D physics kind against real Box2D: sleep to exact rest, forces, triggers, the collider under a
// point, collision reports, the restitution threshold, continuous collision, constraints, kinematic
// bodies and layers.
#include "platform/physics2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::Collision2D;
using engine::Device;
using engine::EdgeCollider2D;
using engine::ForceMode2D;
using engine::GameObject;
using engine::Physics2D;
using engine::Rigidbody2D;
using engine::RigidbodyConstraints2D;

// The tests place bodies in a world of their own, advance it in ticks of this length where motion
// matters, and then compare velocities, positions or recorded reports. At 0.02 s a tick, 50 ticks
// make one simulated second, and step counts below turn into distances that way: a free puck at
// speed 2 covers 0.04 per step, so 20 steps carry it 0.8. Changing the value shifts the moment at
// which pucks reach pockets and cushions, so the step counts would have to change with it.
constexpr double kStep = 0.02;

// Ticks one fixed step at a time instead of passing one long interval, so per-step checks, such as
// ten stay reports for ten steps, can count on the number given here. A count of zero leaves the
// device untouched.
void Steps(Device& device, int count) {
  for (int i = 0; i < count; ++i) device.Tick(kStep);
}

// One device with its own physics world, made afresh for each case so that no body, contact or
// setting carries over. The helpers return references to things living in that device, so they
// must not be used after the board is gone.
struct Board {
  Device device;
  // This initialiser calls into the device, so the device has to stay declared above it: members
  // are constructed in order of declaration.
  Physics2D& physics = device.AddSubsystem(std::make_unique<Physics2D>());

  // The object is put in place before its collider and body are added, so the body does not begin
  // at the origin. The body is returned because tests mostly drive it; the collider is reached
  // through gameObject().
  Rigidbody2D& Puck(std::string name, glm::vec2 position, float radius = 0.1f) {
    GameObject& o = device.CreateGameObject(std::move(name));
    o.transform().SetPosition({position, 0});
    o.AddComponent<CircleCollider2D>().radius = radius;
    return o.AddComponent<Rigidbody2D>();
  }
  // A trigger circle without a rigidbody, so it stays where it is put. It returns the object,
  // since there is no body to return. A puck of radius 0.1 overlaps the default pocket while their
  // centres are less than 0.4 apart.
  GameObject& Pocket(std::string name, glm::vec2 position, float radius = 0.3f) {
    GameObject& o = device.CreateGameObject(std::move(name));
    o.transform().SetPosition({position, 0});
    auto& circle = o.AddComponent<CircleCollider2D>();
    circle.radius = radius;
    circle.isTrigger = true;
    return o;
  }
  // The object is left at its initial place, so both end points can be given in world coordinates.
  // With no rigidbody it acts as a static wall.
  GameObject& Cushion(std::string name, glm::vec2 a, glm::vec2 b) {
    GameObject& o = device.CreateGameObject(std::move(name));
    o.AddComponent<EdgeCollider2D>().points = {a, b};
    return o;
  }
};

// Keeps reports in two forms: short texts in order of arrival, with triggers and collisions mixed,
// and full copies of the collisions for checks on velocity and normal. Texts name the other
// object, so the names given to objects are part of what the tests compare.
struct Recorder : engine::Component {
  std::vector<std::string> heard;
  std::vector<Collision2D> collisions;
  void OnTriggerEnter2D(Collider2D& other) override { heard.push_back("enter " + other.gameObject().name); }
  void OnTriggerStay2D(Collider2D& other) override { heard.push_back("stay " + other.gameObject().name); }
  void OnTriggerExit2D(Collider2D& other) override { heard.push_back("exit " + other.gameObject().name); }
  void OnCollisionEnter2D(const Collision2D& collision) override {
    heard.push_back("collide " + collision.gameObject().name);
    // A copy is stored because the tests read the report long after this callback has returned.
    collisions.push_back(collision);
  }
};

// Reduces runs of equal neighbours to one, so the result does not depend on how many steps an
// overlap lasted. "enter, stay, stay, exit" becomes "enter, stay, exit", while "enter, stay,
// enter" keeps its second enter, so a pair that was broken and made anew still shows. An empty log
// gives an empty result.
std::vector<std::string> Collapsed(const std::vector<std::string>& reports) {
  std::vector<std::string> out;
  for (const std::string& r : reports) {
    // The emptiness test must come first, as back() on an empty vector is undefined.
    if (out.empty() || out.back() != r) out.push_back(r);
  }
  return out;
}

// Drag alone only shrinks a velocity by a factor each step and would leave a tiny remainder, so
// the exact comparisons with zero hold only if falling asleep clears both velocities.
TEST(Physics2D, SlowlyDampedBodiesEndWithVelocitiesOfExactlyZero) {
  struct Case {
    const char* name;
    glm::vec2 velocity;
    float spin;
    float drag;
    float angularDrag;
    float sleepLinear;  // the body's own thresholds; Box2D's own rule applies as well
    float sleepTime;
    bool cushion;
  };
  const Case cases[] = {
      {"sliding puck, Box2D's thresholds", {2.0f, 1.0f}, 0, 1.5f, 0.5f, 0.01f, 0.5f, false},
      {"spinning puck", {0, 0}, 6.0f, 0.5f, 2.0f, 0.01f, 0.5f, false},
      {"rebounds off a cushion", {3.0f, 0}, 1.0f, 1.0f, 1.0f, 0.01f, 0.5f, true},
      {"coarser thresholds stop it sooner", {1.0f, 0}, 0, 0.5f, 0.5f, 0.2f, 0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    // The lookup by the base type finds the edge collider that Cushion added.
    if (c.cushion)
      board.Cushion("cushion", {1.0f, -2.0f}, {1.0f, 2.0f}).GetComponent<Collider2D>()->material.bounciness =
          0.8f;
    Rigidbody2D& puck = board.Puck("puck", {0, 0});
    puck.gameObject().GetComponent<Collider2D>()->material.bounciness = 0.8f;
    puck.drag = c.drag;
    puck.angularDrag = c.angularDrag;
    puck.sleepLinearThreshold = c.sleepLinear;
    puck.sleepTime = c.sleepTime;
    puck.SetVelocity(c.velocity);
    puck.SetAngularVelocity(c.spin);
    // A short run first proves that the body really moves; otherwise a puck that never started
    // would pass the checks for rest. Either kind of motion counts, because the spinning case has
    // no linear velocity at all.
    Steps(board.device, 5);
    ASSERT_TRUE(glm::length(puck.velocity()) > 0 || puck.angularVelocity() != 0);
    // A thousand steps are 20 simulated seconds, ample for the weakest drag in the table to bring
    // the speed under the thresholds.
    Steps(board.device, 1000);
    EXPECT_TRUE(puck.IsSleeping());
    EXPECT_EQ(puck.velocity(), glm::vec2(0.0f));
    EXPECT_EQ(puck.angularVelocity(), 0.0f);
    if (c.cushion) {
      // The cushion stands at x = 1 and the puck's radius is 0.1, so its centre touches at 0.9.
      // Resting at a smaller x means that it came away from the cushion.
      EXPECT_LT(puck.position().x, 0.9f) << "it rebounded";
    }
  }
}

// With drag 1 the speed falls roughly as 2·e^-t. It reaches 0.2 after about 2.3 s, or 115 steps,
// and 0.01 after about 5.3 s, or 265 steps. The sleep time is the same in both runs, so a margin
// of 50 steps is well inside the difference.
TEST(Physics2D, CoarserSleepThresholdsEndTheMotionEarlier) {
  auto stepsToRest = [](float threshold) {
    Board board;
    Rigidbody2D& puck = board.Puck("puck", {0, 0});
    puck.drag = 1.0f;
    puck.sleepLinearThreshold = threshold;
    puck.SetVelocity({2.0f, 0});
    int steps = 0;
    // The cap ends the loop for a puck that does not fall asleep; the function then returns 5000.
    while (!puck.IsSleeping() && steps < 5000) {
      Steps(board.device, 1);
      ++steps;
    }
    return steps;
  };
  EXPECT_LT(stepsToRest(0.2f) + 50, stepsToRest(0.01f));
}

// Pushes from inside the first fixed step, so the force belongs to exactly that step and the test
// can tell whether it lingers into the next ones. The body is looked up at the time of the push,
// so it must be on the same object by then.
struct OnePush : engine::Component {
  glm::vec2 amount{0.0f};
  ForceMode2D mode = ForceMode2D::kForce;
  bool done = false;
  void FixedUpdate() override {
    if (done) return;
    done = true;
    gameObject().GetComponent<Rigidbody2D>()->AddForce(amount, mode);
  }
};

// Runs each mode in a fresh world and reads the velocity after one step and again after five more.
// A force that was not cleared would keep adding to it.
TEST(Physics2D, AForceLastsExactlyOneStep) {
  const float mass = 0.5f;
  const glm::vec2 push(2.0f, -3.0f);
  const float h = static_cast<float>(kStep);
  struct Case {
    ForceMode2D mode;
    glm::vec2 expected;
  };
  // Here push / mass is (4, -6). The force acts for one step of 0.02 s and gives (0.08, -0.12);
  // the impulse gives the full (4, -6), whatever the step length.
  const Case cases[] = {{ForceMode2D::kForce, push / mass * h}, {ForceMode2D::kImpulse, push / mass}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Board board;
    Rigidbody2D& puck = board.Puck("puck", {0, 0});
    puck.mass = mass;
    auto& pusher = puck.gameObject().AddComponent<OnePush>();
    pusher.amount = push;
    pusher.mode = c.mode;
    Steps(board.device, 1);
    const glm::vec2 after = puck.velocity();
    EXPECT_NEAR(after.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(after.y, c.expected.y, 1e-5f);
    Steps(board.device, 5);
    // Exact equality is intended: with no drag set and no further push, the velocity must not
    // change even in its last bit.
    EXPECT_EQ(puck.velocity(), after);
  }
}

// Both sides record, because they can hear different things: a puck whose object is destroyed or
// deactivated gets no exit, while the pocket still does. Disabling only the collider leaves the
// puck's recorder active, so there both hear it.
TEST(Physics2D, TriggerReportsFollowTheOverlap) {
  struct Case {
    const char* name;
    glm::vec2 start;
    glm::vec2 velocity;
    std::function<void(Board&, Rigidbody2D&)> act;  // after 20 steps
    std::vector<std::string> pocket;
    std::vector<std::string> puck;
  };
  // In "passes over" the puck goes 0.04 a step from x = -1. It begins to overlap at -0.4 after
  // about 15 steps and leaves at 0.4 after about 35, well within the 80 steps of a run.
  const Case cases[] = {
      {"passes over",
       {-1, 0},
       {2, 0},
       nullptr,
       {"enter puck", "stay puck", "exit puck"},
       {"enter Pocket", "stay Pocket", "exit Pocket"}},
      {"teleported in",
       {-5, 0},
       {0, 0},
       [](Board&, Rigidbody2D& p) {
         // The puck jumps from x = -5 to well inside the pocket, so the enter report has to come
         // from the new position and not from crossing the rim.
         p.transform().SetPosition({0.1f, 0, 0});
       },
       {"enter puck", "stay puck"},
       {"enter Pocket", "stay Pocket"}},
      {"destroyed inside",
       {0, 0},
       {0, 0},
       [](Board& b, Rigidbody2D& p) { b.device.Destroy(p.gameObject()); },
       {"enter puck", "stay puck", "exit puck"},
       {"enter Pocket", "stay Pocket"}},
      {"collider disabled inside",
       {0, 0},
       {0, 0},
       [](Board&, Rigidbody2D& p) { p.gameObject().GetComponent<Collider2D>()->enabled = false; },
       {"enter puck", "stay puck", "exit puck"},
       {"enter Pocket", "stay Pocket", "exit Pocket"}},
      {"object deactivated inside",
       {0, 0},
       {0, 0},
       [](Board&, Rigidbody2D& p) { p.gameObject().SetActive(false); },
       {"enter puck", "stay puck", "exit puck"},
       {"enter Pocket", "stay Pocket"}},
      // Fixtures rebuilt while overlapping (a new size, a trigger flag) keep the pair.
      {"scaled and made a trigger inside",
       {0, 0},
       {0, 0},
       [](Board&, Rigidbody2D& p) {
         // Halving the scale takes the radius from 0.1 to 0.05, which is still inside the pocket.
         // An exit or a second enter in either log would mean that the overlap was lost on the
         // way.
         p.transform().SetLocalScale({0.5f, 0.5f, 1});
         p.gameObject().GetComponent<Collider2D>()->isTrigger = true;
       },
       {"enter puck", "stay puck"},
       {"enter Pocket", "stay Pocket"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    GameObject& pocket = board.Pocket("Pocket", {0, 0});
    auto& pocketEar = pocket.AddComponent<Recorder>();
    Rigidbody2D& puck = board.Puck("puck", c.start);
    puck.SetVelocity(c.velocity);
    auto& puckEar = puck.gameObject().AddComponent<Recorder>();
    // Destroying the puck takes its recorder along, so the plain reference may not be used after
    // the action. This handle can be tested first.
    engine::Ref<Recorder> puckEarRef = puckEar;
    Steps(board.device, 20);
    // Saves what the puck heard before the action, which is all there is to compare if the
    // recorder is destroyed. If it survives, the full log replaces this copy below.
    std::vector<std::string> puckHeard = puckEar.heard;
    if (c.act) c.act(board, puck);
    Steps(board.device, 60);
    if (puckEarRef) puckHeard = puckEarRef->heard;
    EXPECT_EQ(Collapsed(pocketEar.heard), c.pocket);
    EXPECT_EQ(Collapsed(puckHeard), c.puck);
  }
}

// A sleeping body takes no part in the motion, yet the overlap still holds, so the pocket must go
// on hearing one report a step. Game code that acts on stay depends on that.
TEST(Physics2D, ABodyAsleepInsideATriggerKeepsReportingStay) {
  Board board;
  auto& ear = board.Pocket("Pocket", {0, 0}).AddComponent<Recorder>();
  Rigidbody2D& puck = board.Puck("puck", {0.05f, 0});
  Steps(board.device, 40);
  ASSERT_TRUE(puck.IsSleeping());
  // Drops the enter and the stays of the first 40 steps, so the comparison below counts exactly
  // ten reports for ten steps.
  ear.heard.clear();
  Steps(board.device, 10);
  EXPECT_EQ(ear.heard, std::vector<std::string>(10, "stay puck"));
}

// What a pocket does with a puck that stays in it: the capture of the carrom board.
struct Capture : engine::Component {
  int captures = 0;
  void OnTriggerStay2D(Collider2D& other) override {
    // A captured puck has been turned into a trigger, so this check keeps a later report from
    // capturing it a second time.
    if (other.isTrigger) return;
    ++captures;
    other.isTrigger = true;
    // Used without a test for null, so whatever solid collider stays in the pocket must belong to
    // a rigidbody.
    auto* body = other.attachedRigidbody();
    body->SetVelocity({0, 0});
    body->constraints = RigidbodyConstraints2D::kFreezePosition;
    // Takes the pocket's whole position, z included. The freeze set just before holds against the
    // simulation, not against a move made through the transform.
    other.transform().SetPosition(transform().position());
    other.enabled = false;
  }
};

// The puck starts 0.42 from the pocket's centre and overlaps at 0.3. At a speed of about 0.71 it
// needs some nine steps, so the capture falls early in the 40. The exit report comes from the
// collider being disabled, not from the puck leaving.
TEST(Physics2D, ACapturedPuckIsFrozenAtThePocketAndReportsNoMore) {
  Board board;
  GameObject& pocket = board.Pocket("Pocket", {1.0f, 1.0f}, 0.2f);
  auto& capture = pocket.AddComponent<Capture>();
  auto& ear = pocket.AddComponent<Recorder>();
  Rigidbody2D& puck = board.Puck("puck", {0.7f, 0.7f});
  puck.SetVelocity({0.5f, 0.5f});
  Steps(board.device, 40);
  EXPECT_EQ(capture.captures, 1);
  EXPECT_EQ(puck.transform().position(), glm::vec3(1.0f, 1.0f, 0));
  EXPECT_EQ(puck.velocity(), glm::vec2(0.0f));
  EXPECT_EQ(Collapsed(ear.heard), (std::vector<std::string>{"enter puck", "stay puck", "exit puck"}));

  // Released and made solid again, it moves once more.
  auto* collider = puck.gameObject().GetComponent<Collider2D>();
  collider->enabled = true;
  collider->isTrigger = false;
  // Without lifting the freeze, the velocity below would not move the puck. Ten steps at speed 1
  // then take it from 0 to about -0.2.
  puck.constraints = RigidbodyConstraints2D::kNone;
  puck.transform().SetPosition({0, 0, 0});
  puck.SetVelocity({-1, 0});
  Steps(board.device, 10);
  EXPECT_LT(puck.position().x, -0.1f);
}

// Builds overlapping colliders at different depths and asks which one a point picks. The z
// coordinate plays no part in contacts here; it only ranks the hits, the lowest first.
TEST(Physics2D, OverlapPointFindsTheColliderUnderAPoint) {
  Board board;
  GameObject& table = board.device.CreateGameObject("Board");
  table.transform().SetPosition({0, 0, 1});
  table.AddComponent<BoxCollider2D>().size = {4, 4};
  Rigidbody2D& striker = board.Puck("Striker", {1, 0}, 0.15f);
  GameObject& touch = board.device.CreateGameObject("TouchArea", &striker.transform());
  // A child of the striker, half a unit in front of it, so it is picked before the striker and
  // moves along with it. Its radius of 0.4 makes x = 1.3 a hit, though the striker itself ends at
  // 1.15.
  touch.transform().SetLocalPosition({0, 0, -0.5f});
  auto& area = touch.AddComponent<CircleCollider2D>();
  area.radius = 0.4f;
  area.isTrigger = true;
  Rigidbody2D& puck = board.Puck("Puck", {-1, 0});
  puck.gameObject().layer = 8;
  board.Cushion("Cushion", {-2, 1.5f}, {2, 1.5f});
  GameObject& slider = board.device.CreateGameObject("Slider");
  slider.transform().SetPosition({0, -3, 0});
  slider.AddComponent<BoxCollider2D>().size = {0.5f, 0.3f};

  struct Case {
    glm::vec2 point;
    std::uint32_t mask;
    const char* expected;
  };
  // A mask has one bit per layer, so ~(1u << 8) removes only the puck's layer, and the same point
  // then finds the board behind it.
  const Case cases[] = {
      {{1.3f, 0}, Physics2D::kAllLayers, "TouchArea"},  // the lowest z wins over the board
      {{1.0f, 0}, Physics2D::kAllLayers, "TouchArea"},
      {{-1.0f, 0}, Physics2D::kAllLayers, "Puck"},
      {{-1.0f, 0}, ~(1u << 8), "Board"},
      {{0, 1.5f}, ~(1u << 0), nullptr},  // an edge contains no point, the board is masked out
      {{0.1f, -3.1f}, Physics2D::kAllLayers, "Slider"},
      {{5, 5}, Physics2D::kAllLayers, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    Collider2D* hit = board.physics.OverlapPoint(c.point, c.mask);
    if (!c.expected) {
      EXPECT_EQ(hit, nullptr);
    } else {
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->gameObject().name, c.expected);
    }
  }
  // Lists every collider at the point, ordered by z: the touch area at -0.5, the striker at 0 and
  // the board at 1.
  const auto all = board.physics.OverlapPointAll({1.0f, 0});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1]->gameObject().name, "Striker");
  EXPECT_EQ(all[2]->gameObject().name, "Board");

  // Moved, disabled and hidden colliders are seen as they are now, without a step in between.
  striker.transform().SetPosition({-1.5f, -1.5f, 0});
  // The point lies on the board, which reaches to 2 on each side. Moving the striker brings its
  // touch area along, and taking away first that area and then the striker uncovers what lies
  // behind.
  EXPECT_EQ(board.physics.OverlapPoint({-1.5f, -1.5f})->gameObject().name, "TouchArea");
  area.enabled = false;
  EXPECT_EQ(board.physics.OverlapPoint({-1.5f, -1.5f})->gameObject().name, "Striker");
  striker.gameObject().SetActive(false);
  EXPECT_EQ(board.physics.OverlapPoint({-1.5f, -1.5f})->gameObject().name, "Board");
}

// The ray runs along x through a trigger, a solid puck and a cushion. Each row removes the nearest
// remaining one by flag or mask, so the expected distances are those to the surfaces: 1 - 0.2 =
// 0.8, 2 - 0.1 = 1.9, and 3 for the thin edge.
TEST(Physics2D, RaycastHitsTheNearestColliderOnTheMaskedLayers) {
  Board board;
  board.Pocket("Pocket", {1, 0}, 0.2f);
  Rigidbody2D& puck = board.Puck("Puck", {2, 0}, 0.1f);
  puck.gameObject().layer = 8;
  board.Cushion("Cushion", {3, -1}, {3, 1});
  struct Case {
    std::uint32_t mask;
    bool hitTriggers;
    const char* expected;
    float distance;
  };
  const Case cases[] = {
      {Physics2D::kAllLayers, true, "Pocket", 0.8f},
      {Physics2D::kAllLayers, false, "Puck", 1.9f},
      {~(1u << 8), false, "Cushion", 3.0f},
      {1u << 5, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected ? c.expected : "nothing");
    const auto hit = board.physics.Raycast({0, 0}, {1, 0}, 10, c.mask, c.hitTriggers);
    if (!c.expected) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject().name, c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 0.02f);
    // The normal points from the surface back towards the start of the ray.
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    // Only the puck has a rigidbody; for the pocket and the cushion the field must be empty.
    EXPECT_EQ(static_cast<bool>(hit->rigidbody), std::string(c.expected) == "Puck");
  }
  EXPECT_FALSE(board.physics.Raycast({0, 0}, {1, 0}, 0.5f)) << "beyond the distance";
}

// Contact comes when the centres are 0.25 apart, so the striker meets the puck at x = 0.75, about
// ten steps in at 0.08 a step. The puck then goes on to the cushion, which gives it a second
// report.
TEST(Physics2D, CollisionEnterCarriesTheImpactVelocity) {
  Board board;
  Rigidbody2D& striker = board.Puck("striker", {0, 0}, 0.15f);
  Rigidbody2D& puck = board.Puck("puck", {1.0f, 0});
  board.Cushion("cushion", {2.0f, -1}, {2.0f, 1});
  striker.gameObject().GetComponent<Collider2D>()->material.bounciness = 1;
  puck.gameObject().GetComponent<Collider2D>()->material.bounciness = 1;
  auto& strikerEar = striker.gameObject().AddComponent<Recorder>();
  auto& puckEar = puck.gameObject().AddComponent<Recorder>();
  striker.SetVelocity({4.0f, 0});
  Steps(board.device, 40);
  ASSERT_FALSE(strikerEar.collisions.empty());
  const Collision2D& hit = strikerEar.collisions[0];
  EXPECT_EQ(hit.gameObject().name, "puck");
  EXPECT_TRUE(hit.rigidbody);
  // The value is the listener's velocity minus the other's, taken before the bounce: 4 - 0 for the
  // striker, 0 - 4 for the puck, and positive when the puck runs into the resting cushion.
  EXPECT_NEAR(hit.relativeVelocity.x, 4.0f, 1e-3f) << "the speed of the impact";
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_NEAR(hit.contacts[0].normal.x, -1.0f, 1e-3f) << "from the puck towards the striker";
  ASSERT_GE(puckEar.collisions.size(), 2u);
  EXPECT_EQ(puckEar.collisions[0].gameObject().name, "striker");
  EXPECT_NEAR(puckEar.collisions[0].relativeVelocity.x, -4.0f, 1e-3f);
  EXPECT_EQ(puckEar.collisions[1].gameObject().name, "cushion");
  EXPECT_FALSE(puckEar.collisions[1].rigidbody) << "the cushion is static";
  EXPECT_GT(puckEar.collisions[1].relativeVelocity.x, 0.0f);
}

// The puck touches when its centre is at 0.4, after about 40 steps at speed 0.5, which leaves 20
// steps to see the result. A threshold of 1 is above that speed and swallows the bounce; 0.05 is
// below it and the full speed comes back.
TEST(Physics2D, TheRestitutionThresholdCanBeLowered) {
  // A gentle touch on a bouncy cushion: below the threshold it does not bounce.
  auto reboundSpeed = [](float threshold) {
    Board board;
    board.physics.velocityThreshold = threshold;
    board.Cushion("cushion", {0.5f, -1}, {0.5f, 1}).GetComponent<Collider2D>()->material.bounciness = 1.0f;
    Rigidbody2D& puck = board.Puck("puck", {0, 0});
    puck.gameObject().GetComponent<Collider2D>()->material.bounciness = 1.0f;
    puck.SetVelocity({0.5f, 0});
    Steps(board.device, 60);
    // Negated so that a rebound away from the cushion counts as positive.
    return -puck.velocity().x;
  };
  EXPECT_NEAR(reboundSpeed(1.0f), 0.0f, 1e-3f);
  EXPECT_NEAR(reboundSpeed(0.05f), 0.5f, 0.02f);
}

// At speed 90 the striker moves 1.8 in one step, so from x = 0 it would land beyond the obstacle
// at 1 without ever overlapping it. Only a sweep along the path can find the hit.
TEST(Physics2D, AFastBodyDoesNotTunnel) {
  struct Case {
    const char* name;
    bool againstPuck;  // else against a static cushion
    bool continuous;
    bool expectStopped;
  };
  const Case cases[] = {
      {"cushion", false, false, true},  // static colliders are always swept
      {"puck, continuous", true, true, true},
      {"puck, discrete", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    if (c.againstPuck) {
      // The large mass keeps the target nearly in place, so the striker's final x shows whether it
      // was stopped and not how far it pushed the target.
      board.Puck("target", {1.0f, 0}, 0.05f).mass = 100;
    } else {
      board.Cushion("cushion", {1.0f, -1}, {1.0f, 1});
    }
    Rigidbody2D& striker = board.Puck("striker", {0, 0}, 0.05f);
    striker.continuousCollision = c.continuous;
    striker.SetVelocity({90.0f, 0});
    Steps(board.device, 3);
    if (c.expectStopped) {
      EXPECT_LT(striker.position().x, 1.0f);
    } else {
      EXPECT_GT(striker.position().x, 1.5f);
    }
  }
}

// The held puck is hit from below left. A frozen coordinate must equal 0.5 exactly, and a free one
// must differ from it, so a constraint that freezes too much fails as well.
TEST(Physics2D, FrozenAxesHoldAgainstContacts) {
  struct Case {
    RigidbodyConstraints2D constraints;
    bool xFree;
    bool yFree;
  };
  const Case cases[] = {
      {RigidbodyConstraints2D::kFreezePosition, false, false},
      {RigidbodyConstraints2D::kFreezePositionX, false, true},
      {RigidbodyConstraints2D::kFreezePositionY, true, false},
      {RigidbodyConstraints2D::kNone, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.constraints));
    Board board;
    Rigidbody2D& held = board.Puck("held", {0.5f, 0.5f});
    held.constraints = c.constraints;
    Rigidbody2D& hitter = board.Puck("hitter", {0, 0});
    hitter.gameObject().GetComponent<Collider2D>()->material.bounciness = 1;
    // The path passes the held puck's centre at about 0.06, well under the 0.2 at which the two
    // touch, so it is sure to hit.
    hitter.SetVelocity({2, 2.4f});  // off-centre, so the push has both components
    Steps(board.device, 30);
    const glm::vec2 p = held.position();
    EXPECT_EQ(p.x != 0.5f, c.xFree);
    EXPECT_EQ(p.y != 0.5f, c.yFree);
    if (!c.xFree && !c.yFree) {
      EXPECT_LT(hitter.velocity().x, 0.0f) << "it bounced off an immovable puck";
    }
  }
}

// Fifty steps at speed 1 take the paddle to x = 1 whatever it meets. The radii add up to 0.3, so
// the puck must have been pushed to about 1.3 or further.
TEST(Physics2D, KinematicBodiesMoveByVelocityPushAndKeepItWhenReleased) {
  Board board;
  Rigidbody2D& paddle = board.Puck("paddle", {0, 0}, 0.2f);
  paddle.isKinematic = true;
  paddle.SetVelocity({1.0f, 0});
  Rigidbody2D& puck = board.Puck("puck", {0.5f, 0});
  Steps(board.device, 50);
  EXPECT_NEAR(paddle.position().x, 1.0f, 1e-4f);
  EXPECT_GT(puck.position().x, 1.2f);
  paddle.isKinematic = false;
  EXPECT_EQ(paddle.velocity(), glm::vec2(1.0f, 0));

  Rigidbody2D& lift = board.Puck("lift", {-3, 0});
  lift.isKinematic = true;
  // One unit in a single step amounts to a speed of 50, which must not stay behind as the body's
  // velocity once the target is reached.
  lift.MovePosition({-3, 1});
  Steps(board.device, 1);
  EXPECT_NEAR(lift.position().y, 1.0f, 1e-5f);
  EXPECT_EQ(lift.velocity(), glm::vec2(0.0f)) << "its own velocity is back after the move";
}

TEST(Physics2D, IgnoredLayersNeitherTouchNorReport) {
  Board board;
  Rigidbody2D& a = board.Puck("a", {0, 0});
  Rigidbody2D& b = board.Puck("b", {0.5f, 0});
  a.gameObject().layer = 3;
  b.gameObject().layer = 4;
  board.physics.IgnoreLayerCollision(3, 4);
  // Asked in the reverse order, since the rule applies to the pair of layers and not to a
  // direction.
  EXPECT_TRUE(board.physics.GetIgnoreLayerCollision(4, 3));
  auto& ear = a.gameObject().AddComponent<Recorder>();
  a.SetVelocity({2, 0});
  Steps(board.device, 30);
  // Thirty steps at speed 2 make 1.2, past the other puck at 0.5; a contact would have slowed it
  // down.
  EXPECT_GT(a.position().x, 0.9f) << "passed through";
  EXPECT_TRUE(ear.heard.empty());
  EXPECT_EQ(board.physics.OverlapPoint(b.position())->gameObject().name, "b") << "queries still see it";
}

// Calling Ensure again on a device must return the same world, and another device must have its
// own. The collider is therefore found in the first world and not in the second, with no step
// taken.
TEST(Physics2D, EnsureAddsOneWorldPerDevice) {
  Device a;
  Device b;
  Physics2D& pa = Physics2D::Ensure(a);
  EXPECT_EQ(&Physics2D::Ensure(a), &pa);
  EXPECT_NE(&Physics2D::Ensure(b), &pa);
  a.CreateGameObject("o").AddComponent<CircleCollider2D>();
  EXPECT_NE(pa.OverlapPoint({0, 0}), nullptr);
  EXPECT_EQ(Physics2D::Ensure(b).OverlapPoint({0, 0}), nullptr);
}

}  // namespace
