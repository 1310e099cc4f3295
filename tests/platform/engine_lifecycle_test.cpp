// The frame order and component lifecycle that every game component is written against.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::Component;
using engine::Device;
using engine::GameObject;

// Records every hook it receives, with the frame number, into a shared journal.
class Recorder : public Component {
 public:
  // The journal is held by reference, so the vector has to outlive the component. The tests
  // declare it before their Device, and locals are destroyed in reverse order, so the Device goes
  // first.
  Recorder(std::vector<std::string>& journal, std::string label)
      : journal_(journal), label_(std::move(label)) {}
  void Awake() override { Note("Awake"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDestroy() override { Note("OnDestroy"); }

 protected:
  // Joins label, hook and frame into one string: label "a", hook "Awake" on frame 1 gives
  // "a.Awake@1". The expected lists compare these strings exactly, so a change to the format
  // breaks them all.
  void Note(const char* hook) {
    journal_.push_back(label_ + "." + hook + "@" + std::to_string(time().frameCount));
  }
  std::vector<std::string>& journal_;
  std::string label_;
};

// Adds a second Recorder to its object during its first Update.
class Spawner : public Recorder {
 public:
  using Recorder::Recorder;
  // The base Update is noted first, so "a.Update" comes before anything the new component writes.
  // "Added" is noted after AddComponent returns, so "late.Awake" ahead of "a.Added" shows that
  // Awake runs inside the AddComponent call.
  void Update() override {
    Recorder::Update();
    if (!spawned_) {
      spawned_ = true;
      gameObject().AddComponent<Recorder>(journal_, "late");
      Note("Added");
    }
  }

 private:
  bool spawned_ = false;
};

TEST(Lifecycle, HooksRunInFrameOrderAndALateComponentStartsNextFrame) {
  std::vector<std::string> journal;
  Device device;
  // The builder captures the journal by reference and runs when the scene is built, not when it is
  // registered, so the journal must still exist at the Tick that builds it.
  device.catalog().RegisterScene(
      "s", [&](Device& d) { d.CreateGameObject("a").AddComponent<Spawner>(journal, "a"); });
  ASSERT_TRUE(device.LoadScene("s"));
  EXPECT_TRUE(journal.empty()) << "a scene load waits for the end of the frame";

  device.Tick(0.01);  // frame 1: the scene is built at its end and woken
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake@1"}));

  // Emptying the journal before each Tick makes the next comparison cover that one frame only.
  journal.clear();
  device.Tick(0.015);  // frame 2 at t=0.025: Start, one fixed step (0.02), Update
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Start@2", "a.FixedUpdate@2", "a.Update@2", "late.Awake@2",
                                               "a.Added@2"}));

  journal.clear();
  // The clock passes the step boundary at 0.04 but not the one at 0.06, so each component gets
  // exactly one FixedUpdate.
  device.Tick(0.02);  // frame 3 at t=0.045: the late component starts before its first step and Update
  EXPECT_EQ(journal, (std::vector<std::string>{"late.Start@3", "a.FixedUpdate@3", "late.FixedUpdate@3",
                                               "a.Update@3", "late.Update@3"}));
}

TEST(Lifecycle, FixedStepsFollowSimulationTimeNotFrames) {
  Device device;
  int steps = 0;
  struct Counter : Component {
    explicit Counter(int& n) : n_(n) {}
    void FixedUpdate() override {
      ++n_;
      EXPECT_TRUE(time().inFixedTimeStep);
      // Inside a fixed step deltaTime reads as the step length, not as the 1/60 s of the frame
      // around it.
      EXPECT_DOUBLE_EQ(time().deltaTime, 0.02);
    }
    int& n_;
  };
  device.CreateGameObject("c").AddComponent<Counter>(steps);
  device.Advance(1.0);  // sixty frames of 1/60 s
  // 1.0 / 0.02 gives 50 steps over 60 frames, so some frames run no step at all.
  EXPECT_EQ(steps, 50);
  EXPECT_NEAR(device.time().time, 1.0, 1e-9);
  EXPECT_NEAR(device.time().fixedTime, 1.0, 1e-9);
}

TEST(Lifecycle, InactiveObjectsWakeOnFirstActivationAndDisabledComponentsWaitToStart) {
  std::vector<std::string> journal;
  Device device;
  GameObject& parent = device.CreateGameObject("parent");
  // The parent is switched off before the child gets its component. In the other order the
  // Recorder would wake as soon as it was added.
  parent.SetActive(false);
  GameObject& child = device.CreateGameObject("child", &parent.transform());
  auto& sleeper = child.AddComponent<Recorder>(journal, "sleeper");
  device.Tick(0.01);
  EXPECT_TRUE(journal.empty()) << "nothing runs below an inactive parent";
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());

  parent.SetActive(true);
  // No Tick lies between SetActive and this check, so Awake runs inside SetActive and still
  // carries frame number 1.
  EXPECT_EQ(journal, (std::vector<std::string>{"sleeper.Awake@1"}));

  sleeper.enabled = false;
  journal.clear();
  device.Tick(0.01);
  EXPECT_TRUE(journal.empty()) << "a disabled component neither starts nor updates";

  sleeper.enabled = true;
  // The clock reached 0.02 on frame 2, while the component was disabled. It now stands at 0.025,
  // short of the next step at 0.04, so the list below holds no FixedUpdate.
  device.Tick(0.005);
  EXPECT_EQ(journal, (std::vector<std::string>{"sleeper.Start@3", "sleeper.Update@3"}));
}

TEST(Lifecycle, PointerPressAndReleaseInjectedTogetherAreSeenOnTwoFrames) {
  Device device;
  struct Watcher : Component {
    void Update() override {
      auto& in = device().input();
      // The first operand is made a std::string so that + joins text; two bare literals cannot be
      // added.
      log += std::string(in.GetMouseButtonDown(0) ? "D" : "") + (in.GetMouseButton(0) ? "H" : "") +
             (in.GetMouseButtonUp(0) ? "U" : "") + "|";
    }
    std::string log;
  };
  auto& watcher = device.CreateGameObject("w").AddComponent<Watcher>();
  device.Tick(0.01);
  device.input().InjectPointer({engine::PointerEvent::Kind::kDown, {10, 20}});
  device.input().InjectPointer({engine::PointerEvent::Kind::kMove, {30, 40}});
  device.input().InjectPointer({engine::PointerEvent::Kind::kUp, {30, 40}});
  device.Tick(0.01);
  EXPECT_EQ(device.input().mousePosition(), glm::vec2(30, 40)) << "moves before the next change apply now";
  device.Tick(0.01);
  device.Tick(0.01);
  // One segment per Tick: nothing before the input, then down and held together, then the release
  // without held, then nothing. The release waits a frame so that Update can see the press.
  EXPECT_EQ(watcher.log, "|DH|U||");
}

}  // namespace
