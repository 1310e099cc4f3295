// Named delayed calls and timed routines on the device clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::Component;
using engine::Device;

// Adds nothing to Component; the tests only need something that can be attached and asked to
// schedule calls.
struct Host : Component {};

TEST(Invoke, RunsWhenDueAndCancelByNameCancelsEverySchedulingUnderIt) {
  Device device;
  auto& host = device.CreateGameObject("h").AddComponent<Host>();
  std::vector<std::string> calls;
  host.Invoke("Ping", 0.5, [&] { calls.push_back("ping-a"); });
  host.Invoke("Ping", 0.7, [&] { calls.push_back("ping-b"); });
  host.Invoke("Pong", 0.6, [&] { calls.push_back("pong"); });
  EXPECT_TRUE(host.IsInvoking("Ping"));

  // 0.55 lies after ping-a at 0.5 and before pong at 0.6 and ping-b at 0.7, so exactly one call is
  // due.
  device.Advance(0.55);
  EXPECT_EQ(calls, (std::vector<std::string>{"ping-a"}));
  EXPECT_TRUE(host.IsInvoking("Ping")) << "the second scheduling is still pending";

  host.CancelInvoke("Ping");
  EXPECT_FALSE(host.IsInvoking("Ping"));
  EXPECT_TRUE(host.IsInvoking("Pong"));
  // The clock goes to 1.55, past both remaining due times, so a missing ping-b is due to the
  // cancel and not to lack of time.
  device.Advance(1.0);
  EXPECT_EQ(calls, (std::vector<std::string>{"ping-a", "pong"}));
  EXPECT_FALSE(host.IsInvoking());
}

TEST(Invoke, CallsOfADestroyedComponentNeverRunAndRepeatingCallsRepeat) {
  Device device;
  auto& object = device.CreateGameObject("h");
  auto& host = object.AddComponent<Host>();
  auto& survivor = device.CreateGameObject("s").AddComponent<Host>();
  int dead = 0, ticks = 0;
  host.Invoke("Later", 0.2, [&] { ++dead; });
  survivor.InvokeRepeating("Tick", 0.1, 0.25, [&] { ++ticks; });
  // The object goes at the end of the first frame that Advance runs, well before its call would
  // fall due at 0.2.
  device.Destroy(object);
  device.Advance(1.0);  // repeats fall due at 0.1, 0.35, 0.6, 0.85
  EXPECT_EQ(dead, 0);
  // The next repeat would fall at 1.1, beyond the second simulated here.
  EXPECT_EQ(ticks, 4);
}

// Counts live routine frames so a test can see that a stopped routine's locals were destructed.
struct Guard {
  // As a local of a coroutine, the guard lives in the routine's frame: it stays counted while the
  // routine is suspended and is released when the frame finishes or is destroyed.
  explicit Guard(int& live) : live_(live) { ++live_; }
  ~Guard() { --live_; }
  int& live_;
};

// Its journal and live count sit outside it, so a test can read them after the component is gone.
struct Stepper : Component {
  Stepper(std::vector<std::string>& journal, int& liveFrames) : log(journal), live(liveFrames) {}
  std::vector<std::string>& log;
  int& live;
  // A member coroutine keeps only the this pointer in its frame, so the component must outlive
  // every resumption.
  engine::Routine Run() {
    Guard guard(live);
    log.push_back("begin@" + std::to_string(time().frameCount));
    co_await engine::NextFrame{};
    log.push_back("next@" + std::to_string(time().frameCount));
    co_await engine::WaitForSeconds{0.1};
    log.push_back("waited@" + std::to_string(time().frameCount));
    co_await engine::EndOfFrame{};
    log.push_back("end@" + std::to_string(time().frameCount));
    // Long enough to keep the routine suspended for the rest of the test, with its guard still
    // counted.
    co_await engine::WaitForSeconds{10};
    log.push_back("never");
  }
};

TEST(Routines, ResumeOnTheirWaitsAndDieWithTheirComponent) {
  Device device;
  auto& object = device.CreateGameObject("r");
  std::vector<std::string> log;
  int live = 0;
  auto& stepper = object.AddComponent<Stepper>(log, live);
  device.Tick(0.02);  // frame 1, t=0.02
  stepper.StartCoroutine(stepper.Run());
  EXPECT_EQ(stepper.log, (std::vector<std::string>{"begin@1"})) << "a routine runs at once to its first wait";
  device.Tick(0.02);  // frame 2
  // The 0.1 s wait began at t=0.04, so this carries the clock to its end at 0.14.
  device.Advance(0.1);
  ASSERT_EQ(stepper.log.size(), 4u);
  EXPECT_EQ(stepper.log[1], "next@2");
  // "waited@" has 7 characters and "end@" has 4, so what remains of each entry is its frame
  // number.
  EXPECT_EQ(stepper.log[2].substr(7), stepper.log[3].substr(4)) << "end of frame is the same frame";
  EXPECT_EQ(stepper.live, 1);

  device.Destroy(object);
  device.Tick(0.02);
  // Reads the test's own variable, because the stepper reference dangles once its object is
  // destroyed.
  EXPECT_EQ(live, 0) << "the routine's frame is destroyed with its component";
}

TEST(Routines, StopCoroutineAndDeactivationStopARoutine) {
  Device device;
  auto& object = device.CreateGameObject("r");
  std::vector<std::string> log;
  int live = 0;
  auto& stepper = object.AddComponent<Stepper>(log, live);
  auto handle = stepper.StartCoroutine(stepper.Run());
  stepper.StopCoroutine(handle);
  EXPECT_EQ(stepper.live, 0);

  stepper.StartCoroutine(stepper.Run());
  EXPECT_EQ(stepper.live, 1);
  object.SetActive(false);
  // Deactivation ends the routine at once and destroys its frame; it is not a pause.
  EXPECT_EQ(stepper.live, 0);
  EXPECT_FALSE(stepper.StartCoroutine(stepper.Run())) << "an inactive object cannot start routines";
}

engine::Routine SetAfterAFrame(bool& after) {
  co_await engine::NextFrame{};
  after = true;
}

TEST(Routines, OneResumedOutsideTheSchedulerNeverRunsPastItsWait) {
  // Debug builds stop at the assert; without asserts the routine stays at its wait for good.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bool after = false;
  engine::Routine routine = SetAfterAFrame(after);
  // Release hands the coroutine frame to the test, which must then destroy it itself at the end.
  const engine::Routine::Handle handle = routine.Release();
  // With asserts the resume happens in the death test's child process, so the handle here is not
  // advanced and can still be destroyed below.
  EXPECT_DEBUG_DEATH(handle.resume(), "started with StartCoroutine");
#ifdef NDEBUG
  EXPECT_FALSE(handle.done()) << "it waits for a scheduler that will never come";
#endif
  EXPECT_FALSE(after);
  handle.destroy();
}

}  // namespace
