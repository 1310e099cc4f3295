#pragma once
// The life of the menu's persistent singletons: the first copy claims the device's slot and survives
// every scene change; every later copy (each reload of the menu builds one) finds the slot taken.

#include "platform/engine.h"

namespace core::internal {

// True when `self` now holds `slot` and has been marked to survive scene changes; false when another
// live copy already holds it, in which case the caller removes itself.
template <class T>
bool ClaimPersistentSlot(const engine::PerDevice<T*>& slot, T& self) {
  T*& holder = slot.Get();
  if (holder && holder != &self) return false;
  holder = &self;
  self.device().DontDestroyOnLoad(self.gameObject());
  return true;
}

// Frees the slot when its holder dies (the device tearing down, or a tool destroying it), so no reader
// is ever handed a dangling pointer. A removed copy leaves the survivor's claim alone.
template <class T>
void ReleasePersistentSlot(const engine::PerDevice<T*>& slot, T& self) {
  T*& holder = slot.Get();
  if (holder == &self) holder = nullptr;
}

}  // namespace core::internal
