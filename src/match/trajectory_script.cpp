/*
 * Lets the local player aim and shoot a disc by dragging, and enters each body created over the
 * network in the match controller's registry. Update turns the drag into a pull, previews it with
 * the dots and, on release, ends the local turn and sends the kick as a remote call. That call
 * only stores the kick on each device; the next FixedUpdate applies it. The visibility of the dot
 * holder doubles as the sign that the pull is long enough to shoot, so FindDots has to have found
 * a holder before a release can shoot.
 */
#include "match/trajectory_script.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/pitch_aim.h"
#include "core/profile_keys.h"
#include "match/player_stop_detector.h"
#include "match/soccer_game_manager.h"

namespace match {

namespace aim = core::pitch_aim;

void trajectoryScript::Awake() {
  ball = gameObject();
  ballRB = gameObject().GetComponent<engine::Rigidbody>();
  stopDetector = gameObject().GetComponent<PlayerStopDetector>();
  view_ = gameObject().GetComponent<engine::net::NetworkView>();
  if (engine::net::NetworkView* view = view_.get()) {
    view->RegisterRpc("EnableOrDisableDots", this, &trajectoryScript::EnableOrDisableDots);
    view->RegisterRpc("MoveStriker", this, &trajectoryScript::MoveStriker);
    view->RegisterRpc("OpponentIsMoving", this, &trajectoryScript::OpponentIsMoving);
  }
}

void trajectoryScript::Start() {
  FindDots();
  if (usingHelpGesture) helpGesture = device().FindIncludingInactive(HELP_GESTURE);
}

// The holder is looked up under its plain tag or name where this disc is owned or no room is
// joined, and under its clone name otherwise; the controller's reference is the last resort. With
// no holder the dot list stays empty and DotsShown stays false.
void trajectoryScript::FindDots() {
  const engine::net::NetworkView* view = view_.get();
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  const bool connected = client && client->isConnected();
  engine::GameObject* holder = nullptr;
  // The holder starts hidden (nothing is aimed yet), so the lookups see inactive objects too.
  if ((view && view->isMine()) || !connected) {
    holder = device().FindWithTag(SoccerGameManager::TRAJECTORY_DOTS);
    if (!holder) holder = device().FindIncludingInactive(SoccerGameManager::TRAJECTORY_DOTS);
  } else {
    holder = device().FindIncludingInactive(SoccerGameManager::TRAJECTORY_DOTS_CLONE);
  }
  if (!holder) {
    if (const SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device()))
      holder = controller->trajectory.get();
  }
  trajectoryDots = holder;
  dots.clear();
  if (!holder) return;
  const glm::vec3 scale = holder->transform().localScale();
  holder->transform().SetLocalScale({initialDotSize, scale.y, initialDotSize});
  dots = aim::TakeDots(*holder, numberOfDots, dotSprite);
}

bool trajectoryScript::DotsShown() const {
  const engine::GameObject* holder = trajectoryDots.get();
  return holder && holder->activeSelf();
}

void trajectoryScript::EnableOrDisableDots(bool state) {
  if (engine::GameObject* holder = trajectoryDots.get()) holder->SetActive(state);
}

// Apart from the one at release, callers test DotsShown first, so a message goes out only when the
// visibility changes and not on every frame of a drag.
void trajectoryScript::SendDots(bool state) {
  if (engine::net::NetworkView* view = view_.get())
    view->Rpc("EnableOrDisableDots", engine::net::RpcTarget::kAll, state);
}

void trajectoryScript::ResetTrajectoryDotPositions() {
  aim::ResetDots(dots);
}

// The sender's position and rotation replace the local ones, so the disc starts from the same pose
// on both devices. The first argument is the scaled pull, kept in direction until the physics
// step.
void trajectoryScript::MoveStriker(const glm::vec3& velocity, const glm::vec3& pos, const glm::quat& rot) {
  if (SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device()))
    controller->HidePlayerTurnIndicator();
  transform().SetPosition(pos);
  transform().SetRotation(rot);
  direction = velocity;
  isKicked = true;
  // A kinematic body ignores forces, so this has to be cleared before FixedUpdate pushes.
  if (engine::Rigidbody* body = ballRB.get()) body->isKinematic = false;
}

void trajectoryScript::OpponentIsMoving() {
  if (PlayerStopDetector* watch = stopDetector.get()) watch->PlayerIsMoving();
}

void trajectoryScript::FixedUpdate() {
  if (!isKicked) return;
  // Cleared before the push, so one MoveStriker gives one step of force although direction keeps
  // its value.
  isKicked = false;
  // A force for this one step, not an impulse: both devices give the disc exactly the same push.
  if (engine::Rigidbody* body = ballRB.get()) body->AddForce(direction * KICK_MULTIPLIER);
}

void trajectoryScript::Update() {
  if (numberOfDots > MAX_DOTS) numberOfDots = MAX_DOTS;
  SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device());
  // Only the local player's discs react, and only during the local player's turn.
  if (!controller || playerType != controller->playerType || !controller->isPlayerTurn) return;
  engine::Rigidbody* body = ballRB.get();
  if (!body) return;
  const engine::Input& input = device().input();
  // A dialog over the pitch (the chat panel, the quit dialog) takes the finger: a drag under way is
  // dropped without a shot, and none begins until the dialog has gone.
  if (controller->IsDialogOpen()) {
    // With both flags cleared, a finger still held down when the dialog closes cannot resume the
    // drag; the disc has to be pressed again.
    ballIsClicked = ballIsClicked2 = false;
    ResetTrajectoryDotPositions();
    if (DotsShown()) SendDots(false);
    return;
  }

  // Cast before the buttons are read, because both the press and the drag below use this frame's
  // hit.
  hit = aim::CastPointerRay(device(), layerMask);
  // Disc names are unique on a device, so exactly one disc can be selected by a press.
  if (input.GetMouseButtonDown(0)) ballIsClicked = ballIsClicked2 || aim::Picks(hit, gameObject());

  if (aim::SnapToRest(*body)) {
    idleTimer -= static_cast<float>(time().deltaTime);
  } else {
    ResetTrajectoryDotPositions();
    if (DotsShown()) SendDots(false);
  }
  if (usingHelpGesture && idleTimer <= 0) aim::SetGestureInactive(helpGesture.get(), true);

  ballPos = transform().position();
  if (changeSpriteAfterStart && dotSprite) aim::SetDotSprites(dots, dotSprite);

  // Read after SnapToRest has handled the body, since the test below compares with exactly zero.
  // Only x and z count; vertical motion does not block a drag.
  const glm::vec3 now = body->velocity();
  if (input.GetMouseButton(0) && ballIsClicked && ((now.x == 0.0f && now.z == 0.0f) || grabWhileMoving)) {
    ballIsClicked2 = true;
    if (usingHelpGesture) {
      idleTimer = idleTime;
      aim::SetGestureInactive(helpGesture.get(), false);
    }
    // A drag off every layer keeps the last point the ray found.
    if (hit) fingerPos = glm::vec3(hit->point.x, 0.0f, hit->point.z);
    if (grabWhileMoving) body->SetVelocity(glm::vec3(0.0f));
    ballFingerDiff = aim::ClampedPull(ballPos, fingerPos);
    // shotForce feeds only the dot preview, while kickForce is what gets sent, so changing the
    // power of one leaves the other as it was. shootingPowerY scales the z axis. For example, with
    // shootingPower at 10, a pull of (0.5, 0, -1) gives a kickForce of (5, 0, -10), which
    // FixedUpdate then multiplies by KICK_MULTIPLIER.
    shotForce = {shootingPowerX * ballFingerDiff.x, 0.0f, shootingPowerY * ballFingerDiff.z};
    kickForce = {ballFingerDiff.x * shootingPower, 0.0f, shootingPower * ballFingerDiff.z};

    if (aim::PullShoots(ballFingerDiff)) {
      if (!DotsShown()) SendDots(true);
    } else {
      // Sliding back cancels the shot: a pull of 0.5 shows the dots, shrinking it to 0.3 hides
      // them, and a release then leaves the turn running.
      ResetTrajectoryDotPositions();
      if (DotsShown()) SendDots(false);
      if (body->isKinematic) body->isKinematic = false;
    }
    aim::LayDots(dots, numberOfDots, ballPos, shotForce, static_cast<float>(time().fixedDeltaTime),
                 dotSeparation, dotShift);
  }

  if (input.GetMouseButtonUp(0) && ballIsClicked2) {
    ballIsClicked2 = false;
    // A pull of 0.4 or less shoots nothing: the turn goes on.
    if (!DotsShown()) return;
    if (!controller->isPlayerTurn) return;
    controller->FinishTurn();
    EnableOrDisableDots(false);
    ResetTrajectoryDotPositions();
    SendDots(false);
    if (engine::net::NetworkView* view = view_.get()) {
      // Sent before OpponentIsMoving, so the other device has the kick stored before its stop
      // detector begins to watch.
      view->Rpc("MoveStriker", engine::net::RpcTarget::kAll, kickForce, transform().position(),
                transform().rotation());
      view->Rpc("OpponentIsMoving", engine::net::RpcTarget::kOthers);
    }
    // The controller may have gone with a handler above; look it up again.
    if (SoccerGameManager* c = SoccerGameManager::Instance.GetFor(device())) {
      // Closes the check at the top of Update for every disc of this side, which limits a turn to
      // one shot.
      c->isPlayerTurn = false;
      c->HidePlayerTurnIndicator();
    }
    ballIsClicked = false;
  }
}

void trajectoryScript::OnNetworkInstantiate(const engine::net::NetworkInstantiateInfo& /*info*/) {
  Register();
}

int trajectoryScript::OpponentStrikerIndex() const {
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  if (!client) return 0;
  const std::vector<engine::net::Player> others = client->otherPlayers();
  if (others.empty()) return 0;
  // A peer's property is outside input: a value no design could have falls back like a missing one.
  const std::int64_t index = others.front().GetInt(STRIKER_PROPERTY, 0);
  // Tested before narrowing: with a 32-bit int, 4294967297 would otherwise be cast to 1 and pass
  // for a real design.
  if (index < 0 || index > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(index);
}

void trajectoryScript::Register() {
  engine::GameObject& object = gameObject();
  SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device());
  const int opponentIndex = OpponentStrikerIndex();
  const int localIndex = core::profile::GetInt(device().prefs(), core::profile::STRIKER);

  // The number makes the name unique on this device, which selection by press relies on: at 7,
  // this object gets the suffix 7 and the next one 8. It advances even when no controller is
  // running.
  int& next = counter.GetFor(device());
  object.name += std::to_string(next);
  ++next;
  if (!controller) return;

  core::Puck puck;
  puck.netView = object.GetComponent<engine::net::NetworkView>();
  puck.body = object.GetComponent<engine::Rigidbody>();
  puck.isSoccerBall = object.CompareTag(SoccerGameManager::SOCCER_BALL_TAG);
  if (!puck.isSoccerBall) {
    if (engine::Transform* child = object.transform().GetChild(0)) puck.indicator = child->gameObject();
    puck.playerType = playerType;
  }
  // Added before the material checks, so a disc that lacks a second material is still registered
  // and merely keeps its look. The order of these calls sets the index of each body in the
  // registry.
  controller->pucks.push_back(puck);

  if (puck.isSoccerBall) {
    controller->soccerBall = object;
    return;
  }
  auto* renderer = object.GetComponent<engine::MeshRenderer>();
  if (!renderer || renderer->materials.size() < 2 || !renderer->materials[1]) return;
  if (auto texture = controller->StrikerTextureFor(playerType, localIndex, opponentIndex)) {
    renderer->materials[1]->mainTexture = std::move(texture);
  }
}

}  // namespace match
