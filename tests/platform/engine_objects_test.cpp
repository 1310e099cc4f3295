// Objects, references, lookup, templates, hierarchy and scenes.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::Component;
using engine::Device;
using engine::GameObject;
using engine::Ref;

struct Marker : Component {
  explicit Marker(int markerId = 0) : id(markerId) {}
  int id;
};

// Never finishes by itself. Had it been started it would stay suspended, so an empty result from
// StartCoroutine cannot be mistaken for a routine that already ended.
engine::Routine Forever() {
  for (;;) co_await engine::NextFrame{};
}

TEST(Objects, RefsReadAsAbsentOnceDestroyedAtTheEndOfTheFrameOrAtOnce) {
  Device device;
  GameObject& parent = device.CreateGameObject("parent");
  GameObject& child = device.CreateGameObject("child", &parent.transform());
  Ref<Marker> marker = child.AddComponent<Marker>(7);
  Ref<GameObject> childRef = child;

  // Only the parent is named here; both references below point at or into the child, so they test
  // that destruction reaches down the hierarchy.
  device.Destroy(parent);
  EXPECT_TRUE(marker) << "Destroy waits for the end of the frame";
  device.Tick(0.01);
  EXPECT_FALSE(marker);
  EXPECT_FALSE(childRef) << "children die with their parent";
  EXPECT_EQ(device.Find("child"), nullptr);

  GameObject& other = device.CreateGameObject("other");
  Ref<GameObject> otherRef = other;
  // No Tick follows, so the reference must read as absent as soon as this call returns.
  device.DestroyImmediate(other);
  EXPECT_FALSE(otherRef);

  GameObject& late = device.CreateGameObject("late");
  Ref<GameObject> lateRef = late;
  // The delay counts from the current clock: after 0.45 s the object is still there, after 0.55 s
  // in total it is gone.
  device.Destroy(late, 0.5);
  device.Advance(0.45);
  EXPECT_TRUE(lateRef);
  device.Advance(0.1);
  EXPECT_FALSE(lateRef);
}

TEST(Objects, LookupByNamePathTagAndTypeSeesOnlyActiveObjects) {
  Device device;
  GameObject& canvas = device.CreateGameObject("Canvas");
  GameObject& panel = device.CreateGameObject("Panel", &canvas.transform());
  GameObject& label = device.CreateGameObject("Label", &panel.transform());
  label.tag = "Player";
  label.AddComponent<Marker>(1);
  GameObject& hidden = device.CreateGameObject("Hidden");
  hidden.tag = "Player";
  hidden.AddComponent<Marker>(2);
  // Hidden has the same tag and component type as the label, so each lookup below that yields one
  // result shows that the inactive object was skipped, not that it failed to match.
  hidden.SetActive(false);

  // A bare name matches at any depth, while a name with slashes is followed down from a root.
  EXPECT_EQ(device.Find("Label"), &label);
  EXPECT_EQ(device.Find("Canvas/Panel/Label"), &label);
  EXPECT_EQ(device.Find("Panel/Label"), nullptr) << "a path starts at a root";
  EXPECT_EQ(device.Find("Hidden"), nullptr);
  EXPECT_EQ(device.FindIncludingInactive("Hidden"), &hidden);
  EXPECT_EQ(device.FindWithTag("Player"), &label);
  EXPECT_EQ(device.FindGameObjectsWithTag("Player").size(), 1u);
  ASSERT_NE(device.FindObjectOfType<Marker>(), nullptr);
  EXPECT_EQ(device.FindObjectOfType<Marker>()->id, 1);
  // Passing true counts inactive objects as well, so both markers, 1 and 2, are found.
  EXPECT_EQ(device.FindObjectsOfType<Marker>(true).size(), 2u);
  EXPECT_EQ(canvas.GetComponentInChildren<Marker>(), label.GetComponent<Marker>());
  EXPECT_EQ(label.path(), "Canvas/Panel/Label");
  EXPECT_EQ(panel.transform().GetChild(0), &label.transform());
  // An index past the last child gives null, so callers can probe without checking the count
  // first.
  EXPECT_EQ(panel.transform().GetChild(1), nullptr);
}

TEST(Objects, TemplatesInstantiateAsClonesAtTheirPoseAndWakeAfterTheWholeBuild) {
  Device device;
  struct Probe : Component {
    void Awake() override { childrenAtAwake = static_cast<int>(transform().childCount()); }
    // Starts at -1 so that an Awake that never ran can be told from one that saw no children.
    int childrenAtAwake = -1;
  };
  device.catalog().RegisterTemplate("Disc", [](GameObject& root) {
    // Probe is added before its sibling Indicator exists. If Awake ran inside AddComponent here it
    // would count 0 children; the expected 1 shows that waking is held back until the builder has
    // returned.
    root.AddComponent<Probe>();
    root.device().CreateGameObject("Indicator", &root.transform());
  });
  const glm::quat turned = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
  GameObject* disc = device.Instantiate("Disc", {1, 2, 3}, turned);
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->name, "Disc(Clone)");
  EXPECT_EQ(disc->GetComponent<Probe>()->childrenAtAwake, 1);
  EXPECT_EQ(disc->transform().position(), glm::vec3(1, 2, 3));
  // An unregistered template name gives null, so callers must check the result before using it.
  EXPECT_EQ(device.Instantiate("Nothing", {0, 0, 0}), nullptr);
}

TEST(Transform, WorldAndLocalConversionsAndLookAt) {
  Device device;
  GameObject& parent = device.CreateGameObject("p");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = device.CreateGameObject("c", &parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  // Turning +90 degrees about y maps forward (+z) onto +x; scale 2 doubles the distance.
  const glm::vec3 world = child.transform().position();
  // Local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and then moved by the parent's 10,
  // which gives x = 12. The order of scale, rotation and translation matters.
  EXPECT_NEAR(world.x, 12, 1e-5);
  EXPECT_NEAR(world.z, 0, 1e-5);
  const glm::vec3 back = parent.transform().InverseTransformPoint(world);
  EXPECT_NEAR(glm::distance(back, glm::vec3(0, 0, 1)), 0, 1e-5);

  // With true the local pose is recomputed against the new parent, here none, so the object does
  // not jump in the world.
  child.transform().SetParent(nullptr, true);
  EXPECT_NEAR(glm::distance(child.transform().position(), world), 0, 1e-5) << "world pose is kept";

  GameObject& camera = device.CreateGameObject("cam");
  camera.transform().SetPosition({0, 10, 0});
  // The view points straight down, parallel to the y axis, so y cannot serve as the up hint. The
  // hint +z settles the roll, and up() then reads as +z.
  camera.transform().LookAt({0, 0, 0}, {0, 0, 1});
  const glm::vec3 forward = camera.transform().forward();
  EXPECT_NEAR(forward.y, -1, 1e-5);
  EXPECT_NEAR(camera.transform().up().z, 1, 1e-5);

  // The turned view of the second player: (90, 0, 180) looks straight down with +z at the screen's bottom.
  camera.transform().SetEulerAngles({90, 0, 180});
  EXPECT_NEAR(camera.transform().forward().y, -1, 1e-5);
  EXPECT_NEAR(camera.transform().up().z, -1, 1e-5);
  // At a pitch of 90 degrees yaw and roll turn about the same axis, so several triples describe
  // one orientation. The checks therefore compare the resulting axes and not the three numbers.
  const glm::vec3 euler = camera.transform().eulerAngles();
  camera.transform().SetEulerAngles(euler);
  EXPECT_NEAR(camera.transform().forward().y, -1, 1e-5) << "eulerAngles reads back what SetEulerAngles wrote";
  EXPECT_NEAR(camera.transform().up().z, -1, 1e-5);
}

// A class-wide field per device, as the game's singletons declare it.
struct Singleton : Component {
  // Declared once for the class, but each read or write goes to the slot of the device currently
  // in scope. The hooks below open no scope themselves, so they rely on the device being current
  // while it runs them.
  static inline engine::PerDevice<Singleton*> instance;
  static inline engine::PerDevice<int> counter{100};
  void Awake() override {
    if (instance.Get() != nullptr) {
      // A later copy removes its whole object and returns at once, so it neither takes over the
      // slot nor gets marked to survive scene loads.
      device().DestroyImmediate(gameObject());
      return;
    }
    instance = this;
    device().DontDestroyOnLoad(gameObject());
  }
  void OnDestroy() override {
    // Only the registered instance clears the slot. Without the comparison, a rejected copy being
    // destroyed would wipe the pointer to the survivor.
    if (instance.Get() == this) instance = nullptr;
  }
};

TEST(Scenes, ReloadKeepsSurvivorsDestroysTheRestAndLaterCopiesRemoveThemselves) {
  Device device;
  std::vector<std::string> woken;
  struct Waker : Component {
    explicit Waker(std::vector<std::string>& w) : w_(w) {}
    void Awake() override { w_.push_back(gameObject().name); }
    std::vector<std::string>& w_;
  };
  device.catalog().RegisterScene("menu", [&](Device& d) {
    d.CreateGameObject("LevelManager").AddComponent<Singleton>();
    d.CreateGameObject("Title").AddComponent<Waker>(woken);
  });
  device.catalog().RegisterScene("match",
                                 [&](Device& d) { d.CreateGameObject("Pitch").AddComponent<Waker>(woken); });

  device.LoadScene("menu");
  device.Tick(0.01);
  // The test body is not a hook, so it needs its own scope to read the class-wide slot. It is
  // declared after the device and so ends before the device is destroyed.
  engine::DeviceScope scope(device);
  Singleton* first = Singleton::instance.Get();
  ASSERT_NE(first, nullptr);
  // Held as a Ref because the next scene load destroys the object; a plain pointer would dangle
  // and could not be tested.
  Ref<GameObject> title = device.Find("Title");

  device.LoadScene("match");
  device.Tick(0.01);
  EXPECT_EQ(device.activeSceneName(), "match");
  EXPECT_FALSE(title);
  EXPECT_NE(device.Find("Pitch"), nullptr);
  EXPECT_EQ(Singleton::instance.Get(), first);

  device.LoadScene("menu");
  device.Tick(0.01);
  EXPECT_EQ(Singleton::instance.Get(), first) << "the copy made by the reload removed itself";
  int managers = 0;
  // The comparison yields 0 or 1, so the sum is the number of objects with that name.
  for (GameObject* o : device.AllObjects()) managers += o->name == "LevelManager";
  EXPECT_EQ(managers, 1);
  // Title is built again by the second load of "menu" and wakes twice; Pitch wakes once.
  EXPECT_EQ(woken, (std::vector<std::string>{"Title", "Pitch", "Title"}));
  EXPECT_FALSE(device.LoadScene("nowhere"));
}

TEST(PerDevice, TwoDevicesInOneProcessKeepSeparateClassWideValues) {
  engine::DeviceOptions optionsA, optionsB;
  optionsA.name = "a";
  optionsB.name = "b";
  Device a(std::move(optionsA));
  Device b(std::move(optionsB));
  a.CreateGameObject("LevelManager").AddComponent<Singleton>();
  b.CreateGameObject("LevelManager").AddComponent<Singleton>();
  {
    // The inner block ends this scope before the one for the other device opens.
    engine::DeviceScope scope(a);
    ASSERT_NE(Singleton::instance.Get(), nullptr);
    EXPECT_EQ(&Singleton::instance.Get()->device(), &a);
    // Reads the initial 100 and writes back 101, into this device's slot only.
    Singleton::counter = Singleton::counter + 1;
    EXPECT_EQ(Singleton::counter.Get(), 101);
  }
  engine::DeviceScope scope(b);
  ASSERT_NE(Singleton::instance.Get(), nullptr);
  EXPECT_EQ(&Singleton::instance.Get()->device(), &b);
  EXPECT_EQ(Singleton::counter.Get(), 100) << "the initial value, untouched by the other device";
}

// A broken rule stops a debug build at its assert. Without asserts (the release tree builds these tests
// too) the engine logs it and goes on with a neutral answer, or stops with the reason where nothing
// neutral exists; the #ifdef NDEBUG checks are what that build does instead.
TEST(Misuse, ReleaseBuildsLogAndStaySafeWhereDebugBuildsAssert) {
  // The threadsafe style runs each death test by starting the test program afresh, which avoids
  // forking a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    // A Ref to a destroyed object has nothing to hand back: the program stops with the reason.
    Device device;
    Ref<Marker> gone = device.CreateGameObject("gone").AddComponent<Marker>(3);
    // The Ref is followed while its object is still alive; only the access after this line is the
    // misuse under test.
    device.DestroyImmediate(gone->gameObject());
    EXPECT_DEATH((void)gone->id, "destroyed or empty Ref");
  }

  // Outside any device a class-wide value reads as its initial value, and a write is dropped.
  auto writeThenRead = [] {
    const int before = Singleton::counter.Get();
    Singleton::counter = 5;
    return before + Singleton::counter.Get();
  };
  [[maybe_unused]] int read = 0;  // checked without asserts only
  // In a debug build the statement runs in a child process, so read stays 0 here. Without asserts
  // it runs in place and sets read, which is why the value is checked under NDEBUG only.
  EXPECT_DEBUG_DEATH(read = writeThenRead(), "outside a DeviceScope");
#ifdef NDEBUG
  // 100 before plus 100 after the dropped write; a write that took effect would give 105.
  EXPECT_EQ(read, 200);
  testing::internal::CaptureStderr();
  // Has to be the second use: the call inside EXPECT_DEBUG_DEATH has already used up the slot's
  // one log message.
  writeThenRead();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a slot logs its first use outside a device only";
#endif

  // A component not attached yet has no object to hand back either; what it asks of the scheduler is
  // dropped (and logged) in every build, as a request on an inactive object is.
  Marker loose;
  EXPECT_DEATH((void)loose.transform(), "before it was attached");
  bool ran = false;
  // Even with a delay of 0 the call neither runs at once nor stays queued, as the checks below
  // confirm.
  loose.Invoke("Later", 0, [&] { ran = true; });
  EXPECT_FALSE(loose.IsInvoking("Later"));
  EXPECT_FALSE(loose.IsInvoking());
  EXPECT_FALSE(loose.StartCoroutine(Forever()));
  loose.CancelInvoke();
  loose.StopAllCoroutines();
  EXPECT_FALSE(ran);
}

TEST(Random, TheSameSeedReplaysTheSameDrawsWithinTheirRanges) {
  engine::Random first(42), second(42), other(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    // The upper bound is exclusive, so this draws 0, 1 or 2.
    const int a = first.Range(0, 3);
    EXPECT_EQ(a, second.Range(0, 3));
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 3);
    const float f = first.value();
    EXPECT_EQ(f, second.value());
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
    differs |= other.Range(0, 1000) != first.Range(0, 1000);
    // The result is dropped on purpose. The line above took one extra draw from first, so second
    // must take one too, or the pair would be out of step on the next pass.
    second.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(first.Range(5, 5), 5) << "an empty range gives its lower bound";
}

}  // namespace
