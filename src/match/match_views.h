#pragma once
// What the match controller shows its state on: the match screen's texts, images, panels and animators,
// the turn clocks and the avatars' frame elements. The extras (chat, freeze, the end panel, the quit
// dialog) keep their own objects. The scene data fills it; any
// entry may be absent (a headless rig, a screen without that part), which makes the step that would
// change it a no-op. Match state lives in the controller; these only show it.

#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace match {

class GameOverAnimator;

struct MatchViews {
  // ---- the turn clocks: radial fills, one per side
  engine::Ref<engine::Image> playerLoader;
  engine::Ref<engine::Image> opponentLoader;

  // ---- scores and names
  engine::Ref<engine::Text> leftScoreView;
  engine::Ref<engine::Text> rightScoreView;
  // The local player is always on the left: these two are set to the left and right views at the match
  // start.
  engine::Ref<engine::Text> playerScoreView;
  engine::Ref<engine::Text> opponentScoreView;
  engine::Ref<engine::Text> playerNameView;
  engine::Ref<engine::Text> opponentNameView;
  engine::Ref<engine::Text> playerNameGameOverView;
  engine::Ref<engine::Text> opponentNameGameOverView;
  engine::Ref<engine::Text> winnerGameOverScore;
  engine::Ref<engine::Text> loserGameOverScore;

  // ---- pictures and badges
  engine::Ref<engine::Image> playerImageView;
  engine::Ref<engine::Image> opponentImageView;
  std::vector<engine::Sprite> avatars;    // the built-in avatars by index
  engine::Ref<engine::Image> playerCoin;  // the badges: each side's striker design
  engine::Ref<engine::Image> opponentCoin;

  // ---- banners and panels
  engine::Ref<engine::Text> dealMessage;       // the waiting banner's text
  engine::Ref<engine::Animator> dealAnimator;  // bool "show"
  engine::Ref<engine::Animator> foulAnimator;  // the goal banner, trigger "foul"
  engine::Ref<engine::GameObject> searchingPanel;
  // The stake the match takes, on the searching screen and on the private code panel.
  engine::Ref<engine::Text> searchingStake;
  engine::Ref<engine::Text> codeStake;
  engine::Ref<engine::GameObject> chatButton;
  engine::Ref<engine::GameObject> gameOverPanel;
  engine::Ref<engine::GameObject> gameOverParticle;

  // ---- the game-over avatars and their seven frame elements, sized for the game-over screen
  engine::Ref<GameOverAnimator> leftAvatar;
  engine::Ref<GameOverAnimator> rightAvatar;
  engine::Ref<engine::RectTransform> leftMask;
  engine::Ref<engine::RectTransform> leftImage;
  engine::Ref<engine::RectTransform> leftProfileImage;
  engine::Ref<engine::RectTransform> rightProfileImage;
  engine::Ref<engine::RectTransform> rightMask;
  engine::Ref<engine::RectTransform> rightImage;
  engine::Ref<engine::RectTransform> rightleftOverlay;

  // ---- the rain: the ambience shows it
  engine::Ref<engine::GameObject> rainParticle;
};

}  // namespace match
