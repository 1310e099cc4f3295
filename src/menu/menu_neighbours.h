#pragma once
// What the menu asks of the components that sit beside it in the menu scene but belong to other parts
// of the game: the leaderboard screen, the social sharing and the striker store. The advert manager,
// which the modes ask as well, answers to core::AdvertPlacement.
//
// The menu never names those classes. Each implements the matching interface below, and the menu finds
// it by type when a button needs it (engine::Device::FindObjectOfType<menu::LeaderboardScreen>()); when
// no component implements it, the button does nothing beyond its own click, so the menu works in a
// build that has none of them.

#include <cstdint>

#include "core/social_sharing.h"

namespace menu {

// The leaderboard screen inside the menu's leaderboard panel.
class LeaderboardScreen {
 public:
  virtual ~LeaderboardScreen() = default;
  virtual void LoadData() = 0;
  virtual void GetAllTimeLeaderBoard() = 0;
  virtual void GetTodaysLeaderBoard() = 0;
  virtual void GetWeeklyLeaderBoard() = 0;
  virtual void Clear() = 0;
};

// The social network's invitation and share dialogs (the social component sits below the menu).
using core::SocialSharing;

// The striker store behind the menu's shop icon.
class StrikerStoreScreen {
 public:
  virtual ~StrikerStoreScreen() = default;
  // (sic) the store's own name for opening itself.
  virtual void ShowStrore() = 0;
};

}  // namespace menu
