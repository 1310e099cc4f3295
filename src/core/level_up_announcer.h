#pragma once
// The menu controller's level-up check, as the progression reaches it. The progression lives below the
// menu and cannot name the menu's controller, so the controller implements this and the progression
// finds it on the scene object named "MenuManager" after every recomputation of the level.

namespace core {

class LevelUpAnnouncer {
 public:
  virtual ~LevelUpAnnouncer() = default;
  // Announces a pending level-up ("level_up" = 1) and clears the flag; does nothing otherwise.
  virtual void CanShowLevelUp() = 0;
};

}  // namespace core
