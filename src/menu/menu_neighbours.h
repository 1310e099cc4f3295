#pragma once
// What the menu asks of the components that sit beside it in the menu scene but belong to other parts
// of the game: the advert manager, the leaderboard screen, the social sharing and the striker store.
//
// The menu never names those classes. Each implements the matching interface below, and the menu finds
// it by type when a button needs it (engine::Device::FindObjectOfType<menu::LeaderboardScreen>()); when
// no component implements it, the button does nothing beyond its own click, so the menu works in a
// build that has none of them.

#include <cstdint>

namespace menu {

// The advert manager's banner and the menu's rewarded video.
class MenuAdverts {
 public:
  virtual ~MenuAdverts() = default;
  // Show / hide the banner, when one has been loaded.
  virtual void showAd() = 0;
  virtual void hideAd() = 0;
  // Shows the rewarded video of the menu's coin offer; the outcome comes back through the menu's
  // showCoinRewardPanel, showRewardedReTryPanel or showRewardedNotAvailable.
  virtual bool showRewardedVideo() = 0;
  // Loads a new rewarded video after a failed one.
  virtual void RetryRewardedVideo() = 0;
  // Coins credited for one watched rewarded video.
  virtual int32_t watchAdCoins() const = 0;
};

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

// The social network's invitation and share dialogs.
class SocialSharing {
 public:
  virtual ~SocialSharing() = default;
  virtual void Challenge() = 0;
  virtual void ShareFacebook() = 0;
};

// The striker store behind the menu's shop icon.
class StrikerStoreScreen {
 public:
  virtual ~StrikerStoreScreen() = default;
  // (sic) the store's own name for opening itself.
  virtual void ShowStrore() = 0;
};

}  // namespace menu
