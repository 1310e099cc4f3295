/*
 * Drives the frame of one device and owns its objects, subsystems and pending requests. Tick
 * advances an integer nanosecond clock, then runs starts, the fixed steps that fit, updates and
 * due calls; EndOfFrame then carries out queued destroys and a pending scene change before the
 * subsystems draw. Objects live in objects_, while components_ is a flat list of plain pointers
 * that the loops walk by index. Destruction therefore has two stages: things are first marked dead
 * and moved to a graveyard, and FreeGraveyard later drops the pointers and frees the memory.
 */
#include "platform/engine/device.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/app.h"
#include "platform/engine/internal/scheduler.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Rounds to the nearest nanosecond, so a step of 0.02 s is exactly 20,000,000.
std::int64_t ToNanos(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}
double ToSeconds(std::int64_t nanos) {
  return static_cast<double>(nanos) / 1e9;
}

}  // namespace

// The default prefs and app are built with logger_, so it must stay declared before them: members
// initialise in declaration order.
Device::Device(DeviceOptions options)
    : name_(std::move(options.name)),
      logger_(options.logger ? std::move(options.logger) : Logger::Create(name_)),
      prefs_(options.prefs ? std::move(options.prefs) : Prefs::OpenInMemory(logger_)),
      app_(options.app ? std::move(options.app) : App::Create(logger_)),
      random_(options.seed),
      screen_(options.screen),
      scheduler_(std::make_unique<Scheduler>()) {}

Device::~Device() {
  DeviceScope scope(*this);
  tearingDown_ = true;
  // Objects go first: their components may still talk to the subsystems while they are destroyed.
  for (GameObject* root : RootObjects()) DestroyNow(*root);
  // Runs the destructors of what was just destroyed while the scheduler and the subsystems still
  // exist.
  FreeGraveyard();
  scheduler_.reset();
  subsystems_.clear();
}

// ---- frame ----

template <class Fn>
void Device::ForEachSubsystem(Fn&& fn) {
  // By index: a hook may add a subsystem (a kind created on first use), which joins from the next call.
  const std::size_t count = subsystems_.size();
  for (std::size_t i = 0; i < count; ++i) fn(*subsystems_[i]);
}

// The seconds are derived anew from the integer clock, so rounding errors do not add up over many
// frames.
void Device::SetClock(std::int64_t nanoseconds) {
  clockNs_ = nanoseconds;
  time_.time = ToSeconds(clockNs_);
  time_.unscaledTime = time_.time;
}

void Device::Tick(double deltaSeconds) {
  DeviceScope scope(*this);
  // After a long stall the game falls behind rather than catching up; this also bounds the number
  // of fixed steps below. A negative delta counts as zero.
  const double dt = std::clamp(deltaSeconds, 0.0, time_.maximumDeltaTime);
  ++time_.frameCount;
  SetClock(clockNs_ + ToNanos(dt));
  time_.deltaTime = dt;

  input_.BeginFrame();
  ForEachSubsystem([&](Subsystem& s) { s.PollEvents(*this); });
  RunStarts();

  const std::int64_t stepNs = ToNanos(time_.fixedDeltaTime);
  assert(stepNs > 0);
  // With a 20 ms step, fixedNs_ at 20 ms and the clock now at 70 ms, steps run for 40 and 60 ms;
  // the remaining 10 ms count towards the next frame.
  while (fixedNs_ + stepNs <= clockNs_) {
    fixedNs_ += stepNs;
    RunFixedStep();
  }

  // Runs again for components added during the fixed steps, so their Start still precedes their
  // first Update.
  RunStarts();
  ForEachSubsystem([&](Subsystem& s) { s.EarlyUpdate(*this); });
  const std::size_t count = components_.size();  // components added during Update start next frame
  // An Update may append to components_ and move its storage, hence the index. Entries are erased
  // only in FreeGraveyard, so a component destroyed meanwhile keeps its place and is skipped by
  // IsAlive.
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c->hasUpdate_ && c->IsAlive() && c->started_ && c->isActiveAndEnabled()) c->Update();
  }

  scheduler_->RunDue(time_.time, time_.frameCount);
  // Comes before Draw, so objects destroyed in this frame are not drawn and a newly loaded scene
  // already is.
  EndOfFrame();
  ForEachSubsystem([&](Subsystem& s) { s.Draw(*this); });
}

// Shortens the last frame to end on time: 0.05 s in frames of 0.02 gives 0.02, 0.02 and 0.01. The
// loop goes by the clock, so if Tick clamps a frame, more frames follow.
void Device::Advance(double seconds, double frameSeconds) {
  assert(frameSeconds > 0);
  const std::int64_t end = clockNs_ + ToNanos(seconds);
  // At least 1 ns: a frame that rounded to zero would leave the clock standing and the loop
  // endless.
  const std::int64_t frameNs = std::max<std::int64_t>(1, ToNanos(frameSeconds));
  while (clockNs_ < end) Tick(ToSeconds(std::min(frameNs, end - clockNs_)));
}

// While the hooks run, time and deltaTime show the step's values, and the frame's are put back
// afterwards. A delayed call scheduled in FixedUpdate is thus counted from the step's time.
void Device::RunFixedStep() {
  const double frameTime = time_.time;
  const double frameDelta = time_.deltaTime;
  time_.inFixedTimeStep = true;
  time_.fixedTime = ToSeconds(fixedNs_);
  time_.time = time_.fixedTime;
  time_.deltaTime = time_.fixedDeltaTime;

  RunStarts();  // a component added by a report of the previous step still starts before its first step
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c->hasFixedUpdate_ && c->IsAlive() && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
  }
  // Subsystems step after every FixedUpdate, so what the components set there can count in the
  // same step.
  ForEachSubsystem([&](Subsystem& s) { s.FixedStep(*this, time_.fixedDeltaTime); });

  time_.inFixedTimeStep = false;
  time_.time = frameTime;
  time_.deltaTime = frameDelta;
}

void Device::RunStarts() {
  // Start may add components, whose Start then runs in the same pass.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c) continue;
    if (!c->isActiveAndEnabled()) continue;  // waits until enabled and active
    startQueue_[i].reset();
    c->started_ = true;
    c->Start();
  }
  // Drops the started and the dead alike; disabled or inactive components stay queued in their
  // order.
  std::erase_if(startQueue_, [](const Ref<Component>& r) { return !r; });
}

void Device::EndOfFrame() {
  scheduler_->RunEndOfFrame();

  for (auto& d : delayedDestroys_) {
    // Due objects join the immediate requests, so both kinds are destroyed by the loop below.
    if (d.object && d.due <= time_.time) {
      destroyRequests_.push_back(d.object);
      d.object.reset();
    }
  }
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

  // Destroys requested by OnDestroy handlers are honoured in the same pass.
  while (!destroyRequests_.empty() || !componentDestroyRequests_.empty()) {
    // Taken out as a batch, because an OnDestroy may append to the member list while this one is
    // walked.
    auto objects = std::move(destroyRequests_);
    destroyRequests_.clear();
    for (auto& r : objects) {
      if (GameObject* o = r.get()) DestroyNow(*o);
    }
    auto components = std::move(componentDestroyRequests_);
    componentDestroyRequests_.clear();
    for (auto& r : components) {
      if (Component* c = r.get()) DestroyComponentNow(*c);
    }
  }

  // The old scene's objects die in here, so the freeing has to come after it.
  if (pendingScene_) LoadPendingScene();
  scheduler_->DropDead();
  FreeGraveyard();
}

void Device::FreeGraveyard() {
  // Most frames destroy nothing; the sweep over every component is for the frames that do.
  if (!deathsPending_) return;
  deathsPending_ = false;
  // The plain pointers go first, while IsAlive can still be read through them; the graveyards own
  // that memory.
  std::erase_if(components_, [](Component* c) { return !c->IsAlive(); });
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
  componentGraveyard_.clear();
  graveyard_.clear();
}

// ---- objects ----

bool Device::Visible(const Component& component, bool includeInactive) {
  if (!component.IsAlive()) return false;
  const GameObject& object = component.gameObject();
  return object.IsAlive() && (includeInactive || object.activeInHierarchy());
}

void Device::ComponentsChanged(const GameObject& object) {
  ++componentsVersion_;
  // Notices only a dead object. When a single component dies its object lives on, so
  // DestroyComponentNow sets the flag itself.
  if (!object.IsAlive()) deathsPending_ = true;
  object.ForgetFoundComponents();
}

GameObject& Device::CreateGameObject(std::string objectName, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(objectName)));
  // Stays valid when objects_ grows, because the vector holds unique_ptrs and the object itself
  // does not move.
  GameObject& object = *objects_.back();
  if (parent) object.transform().SetParent(parent, false);
  return object;
}

GameObject* Device::Instantiate(std::string_view templateName, const glm::vec3& position,
                                const glm::quat& rotation, Transform* parent) {
  DeviceScope scope(*this);
  const TemplateBuilder* builder = catalog_.FindTemplate(templateName);
  if (!builder) {
    logger_->error("Instantiate: no template named '{}'", templateName);
    return nullptr;
  }
  GameObject& root = CreateGameObject(std::string(templateName) + "(Clone)", parent);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  // A raised depth makes AttachComponent queue components instead of waking them, so Awake finds
  // the template complete. For an Instantiate inside a builder the depth goes 1, 2, 1: its
  // FlushAwake returns at once and the outermost build wakes everything at depth 0.
  ++buildDepth_;
  (*builder)(root);
  --buildDepth_;
  FlushAwake();
  return &root;
}

void Device::AttachComponent(GameObject& object, std::unique_ptr<Component> component) {
  Component& c = *component;
  c.gameObject_ = &object;
  object.components_.push_back(std::move(component));
  components_.push_back(&c);
  ComponentsChanged(object);
  if (buildDepth_ > 0) {
    awakeQueue_.emplace_back(c);
  } else if (object.activeInHierarchy()) {
    DeviceScope scope(*this);
    Wake(c);
  }
  // An inactive object's components wake when it is first activated (WakeSubtree).
}

void Device::Wake(Component& c) {
  if (c.awoken_ || !c.IsAlive()) return;
  // Set before the call, so a nested Wake during Awake returns at once.
  c.awoken_ = true;
  c.Awake();
  // Awake may have destroyed its own component, which must then not be started.
  if (c.IsAlive()) startQueue_.emplace_back(c);
}

void Device::FlushAwake() {
  if (buildDepth_ > 0) return;
  // Moved out first: an Awake may instantiate a template, and that fills and flushes awakeQueue_
  // again.
  auto queue = std::move(awakeQueue_);
  awakeQueue_.clear();
  for (auto& r : queue) {
    Component* c = r.get();
    // An inactive component leaves the queue unwoken; WakeSubtree wakes it on activation.
    if (c && c->gameObject().activeInHierarchy()) Wake(*c);
  }
}

void Device::WakeSubtree(GameObject& object) {
  // Tested at each level, so the descent also stops where an Awake has just deactivated the
  // object.
  if (!object.activeInHierarchy()) return;
  // Copy: Awake may add components or children.
  std::vector<Ref<Component>> own;
  for (auto& c : object.components_) own.emplace_back(c.get());
  for (auto& r : own) {
    if (Component* c = r.get()) Wake(*c);
  }
  std::vector<Ref<GameObject>> children;
  for (Transform* child : object.transform().children()) children.emplace_back(child->gameObject());
  for (auto& r : children) {
    if (GameObject* child = r.get(); child && child->activeSelf()) WakeSubtree(*child);
  }
}

void Device::OnDeactivated(GameObject& object) {
  // Routines stop with their object, as the game expects of its engine.
  for (auto& c : object.components_) {
    if (c->IsAlive()) scheduler_->StopAll(*c);
  }
  for (Transform* child : object.transform().children()) OnDeactivated(child->gameObject());
}

void Device::Destroy(GameObject& object, double delaySeconds) {
  // A delay of 1.5 at time 2.0 falls due at 3.5, in the first EndOfFrame whose time has reached
  // it. A zero or negative delay waits only for the next EndOfFrame.
  if (delaySeconds > 0) {
    delayedDestroys_.push_back({Ref<GameObject>(object), time_.time + delaySeconds});
  } else {
    destroyRequests_.emplace_back(object);
  }
}

void Device::Destroy(Component& component) {
  componentDestroyRequests_.emplace_back(component);
}

// The object is dead on return, but its memory remains until FreeGraveyard, so pointers to it can
// still be read until then.
void Device::DestroyImmediate(GameObject& object) {
  DeviceScope scope(*this);
  DestroyNow(object);
}

void Device::DestroyImmediate(Component& component) {
  DeviceScope scope(*this);
  DestroyComponentNow(component);
}

void Device::DestroyNow(GameObject& object) {
  if (!object.IsAlive()) return;
  // OnDestroy runs parent first, then children; every handler still sees the whole subtree alive.
  std::vector<Ref<Component>> own;
  for (auto& c : object.components_) own.emplace_back(c.get());
  for (auto& r : own) {
    Component* c = r.get();
    // A component that never had its Awake gets no OnDestroy either.
    if (c && c->awoken_) c->OnDestroy();
  }
  std::vector<Ref<GameObject>> children;
  // Copied, because each child detaches itself from this list as it is destroyed.
  for (Transform* child : object.transform().children()) children.emplace_back(child->gameObject());
  for (auto& r : children) {
    if (GameObject* child = r.get()) DestroyNow(*child);
  }
  if (!object.IsAlive()) return;  // an OnDestroy handler destroyed it already
  for (auto& c : object.components_) {
    scheduler_->StopAll(*c);
    c->MarkDead();
  }
  object.MarkDead();
  // Must follow MarkDead: ComponentsChanged requests the sweep only for a dead object.
  ComponentsChanged(object);
  object.transform().DetachFromParent();
  // Memory is freed at the end of the frame, so loops that hold plain pointers stay valid until then.
  for (auto& slot : objects_) {
    if (slot.get() == &object) {
      // Leaves a null slot behind, so objects_ keeps its length for loops in progress; that is why
      // the searches test each slot for null.
      graveyard_.push_back(std::move(slot));
      break;
    }
  }
}

void Device::DestroyComponentNow(Component& component) {
  if (!component.IsAlive()) return;
  if (component.awoken_) component.OnDestroy();
  if (!component.IsAlive()) return;
  scheduler_->StopAll(component);
  component.MarkDead();
  deathsPending_ = true;
  ComponentsChanged(component.gameObject());
  auto& list = component.gameObject().components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == &component) {
      // Kept rather than deleted, since components_ and a running frame loop may still hold its
      // plain pointer.
      componentGraveyard_.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  }
}

void Device::DontDestroyOnLoad(GameObject& object) {
  // The flag goes on the root because LoadPendingScene looks only at roots; the whole tree is kept
  // with it.
  object.transform().root().gameObject().dontDestroyOnLoad_ = true;
}

GameObject* Device::FindImpl(std::string_view nameOrPath, bool includeInactive) const {
  auto visible = [&](const GameObject& o) {
    return o.IsAlive() && (includeInactive || o.activeInHierarchy());
  };
  const auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    // objects_ stays in creation order, so the oldest match wins.
    for (const auto& o : objects_) {
      if (o && visible(*o) && o->name == nameOrPath) return o.get();
    }
    return nullptr;
  }
  // "/Canvas/Title" and "Canvas/Title" search alike: root name "Canvas", then "Title" below it.
  // "/Canvas" has no second slash and matches only a root, whereas plain "Canvas" was handled
  // above and matches at any depth.
  const std::string_view head = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
  const auto split = head.find('/');
  const std::string_view rootName = head.substr(0, split);
  for (const auto& o : objects_) {
    if (!o || !o->IsAlive() || o->transform().parent() || o->name != rootName) continue;
    if (split == std::string_view::npos) {
      if (visible(*o)) return o.get();
      continue;
    }
    Transform* t = o->transform().Find(head.substr(split + 1));
    // Several roots may share a name, so a miss under one goes on to the next.
    if (t && visible(t->gameObject())) return &t->gameObject();
  }
  return nullptr;
}

GameObject* Device::Find(std::string_view nameOrPath) const {
  return FindImpl(nameOrPath, false);
}

GameObject* Device::FindIncludingInactive(std::string_view nameOrPath) const {
  return FindImpl(nameOrPath, true);
}

GameObject* Device::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_) {
    if (o && o->IsAlive() && o->activeInHierarchy() && o->tag == tag) return o.get();
  }
  return nullptr;
}

std::vector<GameObject*> Device::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> result;
  for (const auto& o : objects_) {
    if (o && o->IsAlive() && o->activeInHierarchy() && o->tag == tag) result.push_back(o.get());
  }
  return result;
}

std::vector<GameObject*> Device::AllObjects() const {
  std::vector<GameObject*> result;
  for (const auto& o : objects_) {
    if (o && o->IsAlive()) result.push_back(o.get());
  }
  return result;
}

// Returns a snapshot, so callers can destroy roots while walking it; one already destroyed by
// another's handler is ignored by DestroyNow.
std::vector<GameObject*> Device::RootObjects() const {
  std::vector<GameObject*> result;
  for (const auto& o : objects_) {
    if (o && o->IsAlive() && !o->transform().parent()) result.push_back(o.get());
  }
  return result;
}

// ---- scenes ----

bool Device::LoadScene(std::string_view sceneName) {
  if (!catalog_.HasScene(sceneName)) {
    logger_->error("LoadScene: no scene named '{}'", sceneName);
    return false;
  }
  // Only noted here and carried out in EndOfFrame; a second call before then replaces the first.
  pendingScene_ = std::string(sceneName);
  return true;
}

void Device::LoadPendingScene() {
  // Emptied before anything runs, so a LoadScene called from an OnDestroy or Awake below is kept
  // for the next frame.
  const std::string sceneName = *std::exchange(pendingScene_, std::nullopt);
  for (GameObject* root : RootObjects()) {
    if (!root->dontDestroyOnLoad_) DestroyNow(*root);
  }
  activeScene_ = sceneName;
  logger_->info("scene '{}' loaded", sceneName);
  const SceneBuilder* builder = catalog_.FindScene(sceneName);
  assert(builder);
  ++buildDepth_;
  (*builder)(*this);
  --buildDepth_;
  // Only Awake runs here. Start waits for the next Tick, so the subsystems hear of the scene
  // before its components start.
  FlushAwake();
  ForEachSubsystem([&](Subsystem& s) { s.SceneLoaded(*this); });
}

}  // namespace engine
