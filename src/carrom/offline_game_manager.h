#pragma once
// The controller of an offline carrom match for two people on one device ("Player 1" at the bottom with
// the white pucks, "Player 2" at the top with the black ones). It lays out the board, runs the turn clock,
// has every shot judged once the board is at rest (the rules are carrom/offline_rules.h) and plays the
// verdict out: the flights of the pocketed pucks, the scores, the queen's texts, the turn, the end.
//
// One turn: turn start -> the striker moves in (the gate `isPlayerTurn` opens when it arrives) -> the
// player slides, aims and shoots (the gate closes) -> the striker animator reports the board at rest with
// RoundComplete(2), or the clock runs out with RoundComplete(0) -> the same side again, the turn passes
// after a delay, or the match ends.
//
// The scene data sets every reference below; any may be absent, which makes its step do nothing.

#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "carrom/foul.h"
#include "carrom/goaled_puck.h"
#include "carrom/offline_rules.h"
#include "carrom/puck_color.h"
#include "core/carrom_coin.h"
#include "core/puck.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace carrom {

class OfflineStrikerAnimator;
class StrikerMover;

// `design` drawn at the world size `current` has: a catalogue picture made for another size fits the
// piece that wears it.
engine::Sprite SameSizeAs(engine::Sprite design, const engine::Sprite& current);

class OfflineGameManager : public engine::Component {
 public:
  using Color = PuckColor::Color;

  // One side of the match.
  struct OfflinePlayer {
    explicit OfflinePlayer(Color side) : color(side) {}
    Color color;
    int score = 0;                // pucks of this side's colour that left the board in its favour
    bool playerPutQueen = false;  // pocketed the queen and not yet covered it
  };

  static constexpr std::string_view PLAYER_NAME = "Player 1";
  static constexpr std::string_view OPPONENT_NAME = "Player 2";
  static constexpr std::string_view STRIKER_FOUL = rules::STRIKER_FOUL;
  static constexpr std::string_view LAST_PUCK_FOUL = rules::LAST_PUCK_FOUL;
  static constexpr std::string_view LAST_PUCK_LABEL = rules::LAST_PUCK_LABEL;
  static constexpr std::string_view FIRST_RED_FOUL = rules::FIRST_RED_FOUL;
  static constexpr std::string_view FIRST_RED_LABEL = rules::FIRST_RED_LABEL;
  static constexpr std::string_view RED_RECOVERED = "Red recovered";
  static constexpr std::string_view RED_NOT_RECOVERED = "Red not recovered";
  static constexpr std::string_view SHARE_TEXT = "I'm playing Brevanta.\nDownload today and join me!\n";
  static constexpr float NEXT_TURN_DELAY = rules::NEXT_TURN_DELAY;
  static constexpr std::string_view NEXT_TURN = "NextPlayerTurn";

  // The running controller of the device, while its scene lives.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<OfflineGameManager*> Instance;

  // ---- the board
  std::vector<core::CarromCoin> puckPositions;  // each placement's object names the template it stands for
  std::vector<core::Puck> pucks;                // the pucks on the board, in creation order
  std::vector<GoaledPuck> goaledColors;         // this shot's pocket reports, in arrival order
  std::optional<OfflinePlayer> player;          // Player 1, white, bottom and left
  std::optional<OfflinePlayer> opponentPlayer;  // Player 2, black, top and right
  OfflinePlayer* playingPlayer = nullptr;
  int winscore = 0;
  // How far from the centre, along either axis, a puck sent back to the centre may be put when the
  // centre is taken (scene data: inside the baselines).
  float returnAreaHalf = 1.5f;

  // ---- flags and the clock
  bool isPlayerTurn = true;  // the shot gate shared with the striker components
  bool strikedAnyPucks = false;
  bool queenAcquired = false;
  bool isGameOver = false;
  bool timesUp = false;
  float startTime = 0;
  float fillAmount = 1;
  int judgedShots = 0;  // how many times RoundComplete has judged a shot, for tools that watch the match
  engine::Ref<engine::GameObject> queenPuck;  // the token of a pocketed, uncovered queen

  // ---- strikers and sliders (scene data)
  engine::Ref<engine::GameObject> playerStriker;
  engine::Ref<engine::GameObject> opponentStriker;
  engine::Ref<OfflineStrikerAnimator> playerStrikerAnimator;
  engine::Ref<OfflineStrikerAnimator> opponentStrikerAnimator;
  engine::Ref<engine::GameObject> strikerMoverDown;
  engine::Ref<engine::GameObject> strikerMoverUp;
  engine::Ref<StrikerMover> downStrikerMover;  // cached at creation from the sliders
  engine::Ref<StrikerMover> upStrikerMover;
  engine::Ref<engine::SpriteRenderer> strikerMoverDownRender;
  engine::Ref<engine::SpriteRenderer> strikerMoverUpRender;
  engine::Ref<engine::CircleCollider2D> strikerMoverDownCollider;
  engine::Ref<engine::CircleCollider2D> strikerMoverUpCollider;
  engine::Ref<engine::SpriteRenderer> strikerStripDownRender;
  engine::Ref<engine::SpriteRenderer> strikerStripUpRender;
  engine::Color enabledColor = engine::Color::White();
  engine::Color disabledColor = engine::Color(1, 1, 1, 0.35f);

  // ---- templates (names of registered templates) and screen points
  std::string whitePuck;
  std::string blackPuck;
  std::string redPuck;
  std::string redPuckOffline;  // the queen token
  engine::Ref<engine::RectTransform> redCoinLeft;
  engine::Ref<engine::RectTransform> redCoinRight;
  engine::Ref<engine::Image> playerCoin;  // a side's colour badge and where its scored pucks fly
  engine::Ref<engine::Image> opponentCoin;
  engine::Sprite whiteCoin;
  engine::Sprite blackCoin;
  std::vector<engine::Sprite> strikerSprites;  // used when the match settings carry no catalogue

  // ---- the screen (scene data)
  engine::Ref<engine::Text> leftScoreView;
  engine::Ref<engine::Text> rightScoreView;
  engine::Ref<engine::Text> playerNameView;
  engine::Ref<engine::Text> opponentNameView;
  engine::Ref<engine::Text> foulDetail;
  engine::Ref<engine::Text> queenRecoverLeft;
  engine::Ref<engine::Text> queenRecoverRight;
  engine::Ref<engine::Animator> foulAnimator;
  engine::Ref<engine::Animator> queenPuckAnimator;  // left
  engine::Ref<engine::Animator> queenPuckAnimatorRight;
  engine::Ref<engine::Image> playerLoader;
  engine::Ref<engine::Image> opponentLoader;
  engine::Ref<engine::Image> currentLoader;  // the running clock; absent once the match has ended
  engine::Ref<engine::GameObject> movementPadBottom;
  engine::Ref<engine::GameObject> gameOverPanel;
  engine::Ref<engine::GameObject> gameOverPartilce;
  engine::Ref<engine::GameObject> quitPanel;
  // The two avatars' animators: the winner's plays "winner" (it glides to the card and shows its tag), the
  // other's "looser".
  engine::Ref<engine::Animator> leftAvatar;
  engine::Ref<engine::Animator> rightAvatar;
  engine::Ref<engine::GameObject> home;
  engine::Ref<engine::GameObject> share;
  engine::Ref<engine::Text> winnerView;  // the game-over panel's line naming the winner

  // ---- calls from the pockets, the striker animator and the delayed turn pass
  void GoaledColor(GoaledPuck report);
  void RoundComplete(float delay);
  void NextPlayerTurn();

  // The judgement of the shot now at rest; writes the foul text.
  Foul IsFoul();
  // The rules' view of the shot now at rest (`delay` as RoundComplete's).
  rules::Shot ShotAtRest(float delay) const;
  // Whether `side` has reached the winning score; Player 1 is asked first.
  bool IsGameOver();

  // ---- controls
  void OnQuitClicked();
  void OnCancelQuitClicked();
  void LeaveAndGoHome();
  void GoBackToMenu();
  // Hands the invitation to play to the share sheet (core::ShareManager of the scene).
  void ShareScore();
  void CurtainClosed();

  // The side that is not playing.
  OfflinePlayer& OtherPlayer();
  bool IsPlayerOnePlaying() const { return playingPlayer && player && playingPlayer == &*player; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void LayOutBoard();
  void PlayerTurn();
  void RoundBegin();
  void SetSliderEnabled(bool bottom, bool on);
  OfflineStrikerAnimator* PlayingStrikerAnimator() const;
  StrikerMover* PlayingSlider() const;
  glm::vec3 PlayingSliderPosition() const;
  void UpdateScoreView(const OfflinePlayer& side);
  void DestroyPuck(engine::GameObject& object);
  void RespawnQueen();
  void ReturnToCentre(engine::GameObject& object);
  // Where a puck sent back to the centre lands: the centre, or the nearest spot beside what lies there
  // (the pucks at rest and the ones already on their way back).
  glm::vec3 FreeSpotNearCentre(const engine::GameObject& returning) const;
  void PlacePenalty();
  void RemovePuckEntry(const engine::GameObject& object);
  bool QueenOnBoard() const;
  void ShowQueenText(bool left, std::string_view text);
  glm::vec3 WorldPointUnder(const engine::Ref<engine::RectTransform>& point) const;
  glm::vec3 WorldPointUnder(const engine::Ref<engine::Image>& image) const;
  core::Puck* Spawn(const std::string& templateName, const glm::vec3& at);
  void GameOver(OfflinePlayer& winner);
  void ScheduleNextTurn(float delay);
};

}  // namespace carrom
