#pragma once
// The social network's invitation and share dialogs, as the menu's buttons reach them. The social
// component implements this; the menu finds it by type and its buttons do nothing beyond their click
// when the scene has none.

namespace core {

class SocialSharing {
 public:
  virtual ~SocialSharing() = default;
  virtual void Challenge() = 0;
  virtual void ShareFacebook() = 0;
};

}  // namespace core
