#pragma once
// What the menu controller offers the parts of the menu scene that live below the menu (the social
// component): the coin-reward dialog and the private-match entry. The controller implements this; a
// part finds it with engine::Device::FindObjectOfType<core::MenuController>() and does nothing when the
// scene has none.

#include <cstdint>
#include <string_view>

namespace core {

class MenuController {
 public:
  virtual ~MenuController() = default;
  // Reports coins the caller has already credited (and the XP it granted).
  virtual void showCoinRewardPanel(int32_t rewardCoins, int32_t xp) = 0;
  // Opens the private-match panel and the code entry with `code` filled in.
  virtual void OpenGameRoom(std::string_view code) const = 0;
};

}  // namespace core
