#pragma once
// The game-over curtain's relay: when the curtain animation of a board's game-over screen has closed, it
// tells that board's controller, the online match's or the carrom board's (whichever is set).

#include "platform/engine.h"

namespace match {
class SoccerGameManager;
}
namespace carrom {
class OfflineGameManager;
}

namespace scenes {

class CurtainAnimator : public engine::Component {
 public:
  engine::Ref<match::SoccerGameManager> manager;
  engine::Ref<carrom::OfflineGameManager> offlinemanager;

  // The end of the curtain animation.
  void CurtainClosed();
};

}  // namespace scenes
