#pragma once
// The share component of the menu, the match and the carrom board: hands a text to the device's share
// sheet ("Share Via", platform/share.h) with the component's subject, at the end of the frame it was
// asked in. The texts are core/share_texts.h's. The component created last publishes itself in
// `insatnce` (spelled so) while it lives, so any part of the game can share:
//
//   if (core::ShareManager* share = core::ShareManager::insatnce)
//     share->ShareAndroidText(core::share_texts::App(share->link));
//
// Nothing reports whether the player shared, and no reward is tied to it.

#include <string>
#include <string_view>

#include "core/share_links.h"
#include "platform/engine.h"

namespace core {

class ShareManager : public engine::Component {
 public:
  static inline engine::PerDevice<ShareManager*> insatnce;

  // Scene values.
  std::string subject = "Subject text";
  std::string body = "Actual text (Link)";  // not used: each caller passes its own text
  // The game's web page, which every share text ends with.
  std::string link = std::string(links::SHARE_URL);

  // Opens the share sheet with `message` under `subject` once the current frame has ended.
  void ShareAndroidText(std::string message);
  // A share button that passes its own text.
  void ShareRoomId(std::string message);

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine ShowAtEndOfFrame(std::string message);
};

}  // namespace core
