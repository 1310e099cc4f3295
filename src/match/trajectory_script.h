#pragma once
// The shot control on every disc and, for its registration only, on the ball. When a disc or the ball is
// created over the network (on every device, the creator's included), this component registers it with
// the match: a unique name, an entry in the controller's registry and, for a disc, the striker design it
// shows.
//
// During the local player's turn it turns the pointer into a pull on one of the player's own discs, lays
// out the aiming dots opposite to the pull, shows and hides them on both devices, and on release has both
// devices kick the same disc from the same pose with the same force: "MoveStriker" to all (the sender
// runs it at once), "OpponentIsMoving" to the other device, which then watches for the end of the shot.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/pitch_aim.h"
#include "core/player_type.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"

namespace match {

class PlayerStopDetector;
class SoccerGameManager;

class trajectoryScript : public engine::Component, public engine::net::NetworkInstantiateCallback {
 public:
  using PlayerType = core::PlayerType;
  // A side that matches neither player: the ball carries it, so no device ever treats it as its own.
  static constexpr PlayerType NO_SIDE = static_cast<PlayerType>(-1);
  // The player property in which each player publishes the striker design they play with.
  static constexpr std::string_view STRIKER_PROPERTY = "striker";

  // Appended to the name of every disc and ball created on the device; never reset, so no two share one.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<int> counter{0};

  // Settings (template data).
  PlayerType playerType = PlayerType::FIRSTPLAYER;  // the side that owns the disc
  int numberOfDots = 20;
  float dotSeparation = 1.0f;
  float dotShift = 1.0f;
  float shootingPowerX = 1.0f;
  float shootingPowerY = 1.0f;
  float shootingPower = 1.0f;
  float initialDotSize = 1.0f;
  engine::Sprite dotSprite;
  bool changeSpriteAfterStart = false;
  bool grabWhileMoving = false;
  bool usingHelpGesture = false;
  float idleTime = 7.0f;
  std::uint32_t layerMask = engine::Physics3D::kAllLayers;

  // Fixed values of the shot.
  static constexpr int MAX_DOTS = core::pitch_aim::MAX_DOTS;
  static constexpr float PULL_CLAMP = core::pitch_aim::PULL_CLAMP;  // 3D length of the pull
  static constexpr float SHOW_THRESHOLD =
      core::pitch_aim::SHOW_THRESHOLD;  // horizontal length of the clamped pull
  static constexpr float KICK_MULTIPLIER = 50.0f;
  static constexpr std::string_view HELP_GESTURE = "Help Gesture";

  // State.
  engine::Ref<engine::GameObject> ball;  // the disc's own object, which a press must hit
  engine::Ref<engine::Rigidbody> ballRB;
  engine::Ref<engine::GameObject> trajectoryDots;  // the dot holder
  std::vector<engine::Ref<engine::GameObject>> dots;
  engine::Ref<PlayerStopDetector> stopDetector;
  engine::Ref<engine::GameObject> helpGesture;
  std::optional<engine::RaycastHit> hit;  // the last hit of the pointer ray
  glm::vec3 ballPos{0.0f};
  glm::vec3 fingerPos{0.0f};
  glm::vec3 ballFingerDiff{0.0f};
  glm::vec3 shotForce{0.0f};
  glm::vec3 kickForce{0.0f};
  bool ballIsClicked = false;   // the current press began on this disc
  bool ballIsClicked2 = false;  // a drag of this disc is under way
  float idleTimer = 7.0f;
  bool isKicked = false;  // a received kick waits for the next physics step
  glm::vec3 direction{0.0f};

  // "EnableOrDisableDots": shows or hides the dot holder, once it is known.
  void EnableOrDisableDots(bool state);
  // "MoveStriker": places the disc where the shooting device had it and kicks it at the next physics step.
  void MoveStriker(const glm::vec3& velocity, const glm::vec3& pos, const glm::quat& rot);
  // "OpponentIsMoving": this device starts watching for the end of the opponent's shot.
  void OpponentIsMoving();
  void ResetTrajectoryDotPositions();
  // Whether the dot holder is known and shown.
  bool DotsShown() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  // The creation hook: registers the object with the running match.
  void OnNetworkInstantiate(const engine::net::NetworkInstantiateInfo& info) override;

  // The registration itself. Without a running controller only the name is made unique.
  void Register();
  // The striker design the opponent plays with: their "striker" property, 0 when there is no opponent
  // (yet) or the property is missing or out of the 32-bit range.
  int OpponentStrikerIndex() const;

 private:
  void FindDots();
  // Sends "EnableOrDisableDots" to every device, this one included (which changes the shown state at once).
  void SendDots(bool state);

  engine::Ref<engine::net::NetworkView> view_;
};

}  // namespace match
