#pragma once
// What every mode's controller does to the objects of its scene and to the sound player, once: a scene
// field may be empty (a scene built without that panel, an object already destroyed) and a scene may run
// without the surviving sound player (a test rig, a tool), so each of these does nothing then.
//
//   core::Show(quitPanel, false);
//   core::SetText(scoreText, std::to_string(score));
//   core::PlaySound(core::AudioManager::PLAY_CLICK);

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/ui.h"

namespace core {

inline void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}
// Shows or hides the object that carries `component`.
template <class C>
void ShowOwner(const engine::Ref<C>& component, bool shown) {
  if (C* c = component.get()) c->gameObject().SetActive(shown);
}
// Whether the object is set to be shown (its own flag, whatever its parents').
inline bool Shown(const engine::Ref<engine::GameObject>& object) {
  const engine::GameObject* o = object.get();
  return o && o->activeSelf();
}
inline void SetText(const engine::Ref<engine::Text>& view, std::string_view text) {
  if (engine::Text* t = view.get()) t->text = std::string(text);
}

// Through the surviving sound player of the running device (core::AudioManager), which honours the
// player's sound setting.
void PlaySound(std::string_view sound);
void StopSound(std::string_view sound);

}  // namespace core
