#pragma once
// One running copy of the game: its clock, input, objects, scenes, profile store and the kinds
// (physics, drawing, audio, network) plugged in as subsystems.
//
// Frame order of one Tick(dt):
//   1. input events are applied; subsystems deliver network and platform events
//   2. Start for new components
//   3. fixed steps of 0.02 s while simulation time lags frame time: FixedUpdate, then each subsystem's
//      physics step and its reports
//   4. Start for components added during the fixed steps
//   5. subsystems' early update (user-interface pointer events); Update
//   6. due delayed calls and routines
//   7. end of frame: end-of-frame routines, due and requested destroys, a requested scene load
//   8. draw

#include <cstdint>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/app.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/per_device.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_catalog.h"
#include "platform/engine/screen.h"
#include "platform/engine/subsystem.h"
#include "platform/engine/time.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {

class Scheduler;

struct DeviceOptions {
  std::string name = "device";
  std::uint64_t seed = 1;
  Screen screen;
  // The profile store and application services; the device makes an in-memory store and default
  // services when they are not given.
  std::unique_ptr<Prefs> prefs;
  std::unique_ptr<App> app;
  std::shared_ptr<Logger> logger;
};

class Device {
 public:
  explicit Device(DeviceOptions options = {});
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Runs one frame of `deltaSeconds` (clamped to Time::maximumDeltaTime).
  void Tick(double deltaSeconds);
  // Runs frames of `frameSeconds` until `seconds` of game time have passed.
  void Advance(double seconds, double frameSeconds = 1.0 / 60.0);

  const std::string& name() const { return name_; }
  const Time& time() const { return time_; }
  Time& mutableTime() { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Screen& screen() { return screen_; }
  Prefs& prefs() { return *prefs_; }
  App& app() { return *app_; }
  Logger& log() { return *logger_; }
  const std::shared_ptr<Logger>& logger() const { return logger_; }
  SceneCatalog& catalog() { return catalog_; }
  Scheduler& scheduler() { return *scheduler_; }

  // Objects.
  GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
  // Creates an instance of a registered template at a world pose; null (with a log line) when unknown.
  GameObject* Instantiate(std::string_view templateName, const glm::vec3& position,
                          const glm::quat& rotation = glm::quat(1, 0, 0, 0), Transform* parent = nullptr);
  // Takes effect at the end of the frame (after `delaySeconds` when positive); the object and its
  // children read as absent from then on.
  void Destroy(GameObject& object, double delaySeconds = 0);
  void Destroy(Component& component);
  // Takes effect now: OnDestroy runs and every Ref reads as absent before the call returns.
  void DestroyImmediate(GameObject& object);
  void DestroyImmediate(Component& component);
  void DontDestroyOnLoad(GameObject& object);

  // Lookup of active objects, in creation order. `Find` accepts a '/'-separated path from a root.
  GameObject* Find(std::string_view nameOrPath) const;
  // Like Find, but also sees inactive objects; used by tools that inspect the scene.
  GameObject* FindIncludingInactive(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const IndexedComponent& entry : ComponentsOfType<T>()) {
      if (Visible(*entry.component, includeInactive)) return static_cast<T*>(entry.typed);
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> result;
    for (const IndexedComponent& entry : ComponentsOfType<T>()) {
      if (Visible(*entry.component, includeInactive)) result.push_back(static_cast<T*>(entry.typed));
    }
    return result;
  }
  // Calls fn(T&) for what FindObjectsOfType would return, without building the list; fn must not add or
  // destroy components.
  template <class T, class Fn>
  void ForEachObjectOfType(Fn&& fn, bool includeInactive = false) const {
    for (const IndexedComponent& entry : ComponentsOfType<T>()) {
      if (Visible(*entry.component, includeInactive)) fn(*static_cast<T*>(entry.typed));
    }
  }
  // Every live object in creation order (roots and children).
  std::vector<GameObject*> AllObjects() const;
  std::vector<GameObject*> RootObjects() const;

  // Scenes. LoadScene takes effect at the end of the frame; false (with a log line) when unknown.
  bool LoadScene(std::string_view name);
  const std::string& activeSceneName() const { return activeScene_; }
  std::optional<std::string> pendingSceneName() const { return pendingScene_; }

  // Subsystems, in the order they were added.
  template <class T>
  T& AddSubsystem(std::unique_ptr<T> subsystem) {
    T& ref = *subsystem;
    subsystems_.push_back(std::move(subsystem));
    return ref;
  }
  template <class T>
  T* GetSubsystem() const {
    for (const auto& s : subsystems_) {
      if (auto* typed = dynamic_cast<T*>(s.get())) return typed;
    }
    return nullptr;
  }

  // Per-device storage behind PerDevice<T>.
  std::vector<std::unique_ptr<detail::SlotValueBase>>& slots() { return slots_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  void AttachComponent(GameObject& object, std::unique_ptr<Component> component);
  void WakeSubtree(GameObject& object);
  void Wake(Component& component);
  void FlushAwake();
  void RunStarts();
  void RunFixedStep();
  void EndOfFrame();
  void LoadPendingScene();
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& component);
  void OnDeactivated(GameObject& object);
  void FreeGraveyard();
  void SetClock(std::int64_t nanoseconds);
  GameObject* FindImpl(std::string_view nameOrPath, bool includeInactive) const;
  template <class Fn>
  void ForEachSubsystem(Fn&& fn);

  // Every live component of one type, in the order a scan of the objects (creation order) and their
  // components would meet them; `typed` is the component as T*, untyped because T may be an interface.
  // Found by a scan only after the set of components changed (an attach, a destroy), so the per-frame
  // lookups (the main camera, the drawables) pay no scan and no RTTI.
  struct IndexedComponent {
    Component* component;
    void* typed;
  };
  struct TypeIndex {
    std::uint64_t version = 0;
    std::vector<IndexedComponent> entries;
  };
  template <class T>
  const std::vector<IndexedComponent>& ComponentsOfType() const {
    TypeIndex& index = typeIndex_[&typeid(T)];
    if (index.version != componentsVersion_) {
      index.entries.clear();
      for (const auto& object : objects_) {
        if (!object || !object->IsAlive()) continue;
        for (const auto& c : object->components()) {
          if (!c->IsAlive()) continue;
          if (T* typed = dynamic_cast<T*>(c.get())) index.entries.push_back({c.get(), typed});
        }
      }
      index.version = componentsVersion_;
    }
    return index.entries;
  }
  static bool Visible(const Component& component, bool includeInactive);
  // A component was attached or something died: every kept answer is stale.
  void ComponentsChanged(const GameObject& object);
  // An object was (de)activated or a transform changed parent: kept activeInHierarchy answers are stale.
  void HierarchyChanged() { ++hierarchyVersion_; }

  std::string name_;
  std::vector<std::unique_ptr<detail::SlotValueBase>> slots_;
  std::shared_ptr<Logger> logger_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<App> app_;
  Time time_;
  std::int64_t clockNs_ = 0;
  std::int64_t fixedNs_ = 0;
  Input input_;
  Random random_;
  Screen screen_;
  SceneCatalog catalog_;
  std::unique_ptr<Scheduler> scheduler_;
  std::vector<std::unique_ptr<Subsystem>> subsystems_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // every attached component, in attach order
  // Both start at 1, so an answer never kept (version 0) is stale.
  std::uint64_t componentsVersion_ = 1;
  std::uint64_t hierarchyVersion_ = 1;
  // Something died since the graveyard was last emptied.
  bool deathsPending_ = false;
  // Keyed by the type's identity; a type seen under two type_info objects is merely indexed twice.
  mutable std::unordered_map<const std::type_info*, TypeIndex> typeIndex_;
  std::vector<Ref<Component>> awakeQueue_;
  std::vector<Ref<Component>> startQueue_;
  int buildDepth_ = 0;  // > 0 while a scene or template is being built: Awake waits for the whole build
  std::vector<Ref<GameObject>> destroyRequests_;
  struct DelayedDestroy {
    Ref<GameObject> object;
    double due;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Ref<Component>> componentDestroyRequests_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  std::optional<std::string> pendingScene_;
  std::string activeScene_;
  bool tearingDown_ = false;
};

}  // namespace engine
