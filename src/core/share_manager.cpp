#include "core/share_manager.h"

#include "platform/share.h"

namespace core {

void ShareManager::Awake() {
  insatnce = this;
}

void ShareManager::OnDestroy() {
  if (insatnce == this) insatnce = nullptr;
}

void ShareManager::ShareAndroidText(std::string message) {
  StartCoroutine(ShowAtEndOfFrame(std::move(message)));
}

void ShareManager::ShareRoomId(std::string message) {
  ShareAndroidText(std::move(message));
}

engine::Routine ShareManager::ShowAtEndOfFrame(std::string message) {
  // The control that asked has finished its click before the sheet covers it.
  co_await engine::EndOfFrame{};
  engine::share::ShareSheet::Ensure(device()).Show(subject, std::move(message));
}

}  // namespace core
