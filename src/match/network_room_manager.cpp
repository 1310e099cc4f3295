#include "match/network_room_manager.h"

#include <string>

#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "core/scene_names.h"
#include "core/scene_views.h"
#include "match/purse.h"
#include "match/soccer_game_manager.h"
#include "match/trajectory_script.h"
#include "platform/social_network.h"

namespace match {

using core::Show;
namespace {

using Mode = core::LevelManager::GameMode;

bool IsPrivate(Mode mode) {
  return mode == Mode::JOIN_ROOM || mode == Mode::CREATE_ROOM;
}

}  // namespace

void NetworkRoomManager::PlayOffline() {
  core::StopSound(core::AudioManager::PLAY_TICK);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
      client && client->inRoom())
    client->LeaveRoom(false);
  if (core::LevelManager* settings = core::LevelManager::instance) settings->gameMode = Mode::OFFLINE_MODE;
  device().LoadScene(SoccerGameManager::OFFLINE_SCENE);
}

std::string NetworkRoomManager::PictureReference(const engine::Prefs& prefs,
                                                 std::string_view loggedInUserId) {
  const int32_t avatar = core::profile::GetInt(prefs, core::profile::AVATAR);
  // A logged-in player who shows the social photo is shown by it on the other device too.
  if (!loggedInUserId.empty() && avatar == core::profile::FACEBOOK_PROFILE_AVATAR)
    return std::string(loggedInUserId);
  return std::string(SoccerGameManager::EMPTY_PICTURE) + ":" + std::to_string(avatar);
}

void NetworkRoomManager::Awake() {
  const core::LevelManager* settings = core::LevelManager::instance;
  active_ = settings != nullptr;
  if (!active_) return;
  core::PlaySound(core::AudioManager::PLAY_TICK);
  engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(device());
  client.parameters.logLevel = loglevel;
  client.parameters.quickResendAttempts = QUICK_RESEND_ATTEMPTS;
  client.parameters.sentCountAllowance = SENT_COUNT_ALLOWANCE;
  client.parameters.disconnectTimeoutMs = settings->disconnectTime;
  Connect();
}

void NetworkRoomManager::Connect() {
  const core::LevelManager* settings = core::LevelManager::instance;
  if (!settings) return;
  engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(device());
  if (client.state() == engine::net::ClientState::kLeaving) {
    // Still on the way out of the last match's room: enter once the service has let go of it.
    enterWhenLeft_ = true;
  } else if (client.usesDirectory()) {
    // In a fleet every match asks the directory first: a random opponent is found where the directory
    // sends searchers, and a friend's code only on the service that holds it.
    client.ConnectFor(Route());
  } else if (client.isConnected()) {
    CreateRoom();
  } else {
    client.ConnectUsingSettings();
  }
  if (settings->gameMode == Mode::CREATE_ROOM) {
    if (engine::Text* status = searchingText.get()) status->text = std::string(CREATING_ROOM);
  }
}

engine::net::ServiceRoute NetworkRoomManager::Route() const {
  using Purpose = engine::net::ServiceRoute::Purpose;
  const core::LevelManager* settings = core::LevelManager::instance;
  if (!settings) return {};
  switch (settings->gameMode) {
    case Mode::CREATE_ROOM:
      // A code already made in this scene is where the creator goes back to.
      if (roomId != -1) return {Purpose::kJoin, std::to_string(roomId)};
      return {Purpose::kCreate, {}};
    case Mode::JOIN_ROOM:
      return {Purpose::kJoin, settings->roomName};
    default:
      return {Purpose::kRandom, {}};
  }
}

void NetworkRoomManager::SetPlayerProperties() {
  engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(device());
  const engine::Prefs& prefs = device().prefs();
  client.SetNickName(core::profile::GetString(prefs, core::profile::NAME));
  const auto* network = device().GetSubsystem<engine::social::SocialNetwork>();
  const std::string userId = network && network->IsLoggedIn() ? network->UserId() : std::string();
  client.SetLocalPlayerProperties(
      {{std::string(SoccerGameManager::PIC_PROPERTY), PictureReference(prefs, userId)},
       {std::string(trajectoryScript::STRIKER_PROPERTY),
        std::int64_t{core::profile::GetInt(prefs, core::profile::STRIKER)}}});
}

void NetworkRoomManager::CreateRoom() {
  const core::LevelManager* settings = core::LevelManager::instance;
  if (!settings) return;
  SetPlayerProperties();
  engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(device());
  switch (settings->gameMode) {
    case Mode::CREATE_ROOM: {
      if (engine::Text* status = searchingText.get()) status->text = std::string(CREATING_ROOM);
      if (roomId == -1) {
        roomId = device().random().Range(PRIVATE_ROOM_MIN, PRIVATE_ROOM_MAX + 1);
        ++codeDraws_;
        engine::net::RoomOptions options;
        options.maxPlayers = maxPlayersPerRoom;
        options.isVisible = false;
        options.isOpen = true;
        options.emptyRoomTtlMs = PRIVATE_ROOM_TTL_MS;
        client.JoinOrCreateRoom(std::to_string(roomId), options);
      } else {
        // This device already made a code in this scene: the friend has been given that one.
        client.JoinRoom(std::to_string(roomId));
      }
      break;
    }
    case Mode::JOIN_ROOM:
      client.JoinRoom(settings->roomName);
      break;
    case Mode::MULTIPLAYER:
      // No filter: the stake and the city play no part in matching; each device settles its own stake.
      // The service makes the room when it finds none, in the same step: two players who search at once
      // would otherwise both miss, both make a room, and each wait alone.
      client.JoinRandomOrCreateRoom(maxPlayersPerRoom, RandomRoomOptions());
      break;
    default:
      break;
  }
}

void NetworkRoomManager::HandleRoomJoined() {
  const core::LevelManager* settings = core::LevelManager::instance;
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  if (!settings || !client || settings->gameMode != Mode::CREATE_ROOM || !client->isMasterClient()) return;
  Show(shareRoomIdPanel, true);
  codeShown_ = true;
  if (engine::Text* code = matchcode.get(); code && client->currentRoom())
    code->text = client->currentRoom()->name();
}

void NetworkRoomManager::CloseTheRoom() {
  engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  engine::net::Room* room = client ? client->currentRoom() : nullptr;
  if (!room) return;
  room->SetVisible(false);
  room->SetOpen(false);
}

void NetworkRoomManager::StopSearching() {
  if (engine::Animator* animation = playerSearchingAnim.get()) animation->enabled = false;
  core::StopSound(core::AudioManager::PLAY_TICK);
}

void NetworkRoomManager::DisableSearchingUI() {
  Show(shareRoomIdPanel, false);
  StopSearching();
}

void NetworkRoomManager::ShowGameOver() {
  if (SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device())) {
    const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
    if (!controller->isGameOver) controller->opponentLeft = true;
    controller->GameOver(client ? client->localPlayer().actorNumber() : 0);
  }
}

void NetworkRoomManager::RefundBetAmount() {
  const SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device());
  // Only what the stake step actually took comes back, and only once: a stake that was never taken (a
  // balance below it) or a second disconnect must not mint coins.
  if (!controller || !controller->deductedCoins || refunded_ || controller->takenBet <= 0) return;
  refunded_ = true;
  purse::RefundStake(device().prefs(), controller->takenBet);
}

void NetworkRoomManager::ShowServiceFull() {
  StopSearching();
  // A code refused with its room was never shown to anyone: the next attempt may draw a new one, and must
  // create a room rather than look for one that does not exist.
  if (!codeShown_) roomId = -1;
  Show(serviceFullPanel, true);
}

void NetworkRoomManager::TryAgain() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(serviceFullPanel, false);
  if (engine::Animator* animation = playerSearchingAnim.get()) animation->enabled = true;
  core::PlaySound(core::AudioManager::PLAY_TICK);
  Connect();
}

void NetworkRoomManager::GoHome() {
  RefundBetAmount();
  if (SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device())) {
    controller->OnHomeClicked();
  } else {
    core::StopSound(core::AudioManager::PLAY_TICK);
    device().LoadScene(core::scene::kMenu);
  }
}

void NetworkRoomManager::Reconnect() {
  engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(device());
  Show(disconnectedPanel, false);
  // Without a room to go back to, a plain reconnection enters a new one through the usual room step.
  if (!client.ReconnectAndRejoin()) client.Reconnect();
}

// ------------------------------------------------------------------------------- reports of the service

void NetworkRoomManager::OnConnectedToMaster() {
  if (active() && connecToGameServer) CreateRoom();
}

void NetworkRoomManager::OnLeftRoom() {
  if (!active() || !enterWhenLeft_) return;
  enterWhenLeft_ = false;
  if (engine::net::NetworkClient::Ensure(device()).usesDirectory()) {
    Connect();
  } else {
    CreateRoom();
  }
}

void NetworkRoomManager::OnJoinRandomFailed(engine::net::JoinError error, std::string_view message) {
  if (!active()) return;
  // The search's own room was refused for want of room: a creation of our own would be refused too.
  if (error == engine::net::JoinError::kLimitReached) {
    device().log().info("Room creation failed: {}", message);
    ShowServiceFull();
    return;
  }
  engine::net::NetworkClient::Ensure(device()).CreateRoom("", RandomRoomOptions());
}

engine::net::RoomOptions NetworkRoomManager::RandomRoomOptions() const {
  engine::net::RoomOptions options;
  options.maxPlayers = maxPlayersPerRoom;
  return options;
}

void NetworkRoomManager::OnCreateRoomFailed(engine::net::JoinError error, std::string_view message) {
  if (!active()) return;
  device().log().info("Room creation failed: {}", message);
  // Retrying a refusal for want of room at once would only spend the connection's message allowance
  // until the service closed it, and the player would read a disconnect that says nothing true.
  if (error == engine::net::JoinError::kLimitReached) {
    ShowServiceFull();
    return;
  }
  CreateRoom();
}

void NetworkRoomManager::OnJoinRoomFailed(engine::net::JoinError error, std::string_view /*message*/) {
  const core::LevelManager* settings = core::LevelManager::instance;
  if (!active() || !settings || !IsPrivate(settings->gameMode)) return;
  // The creator's join-or-create was refused a new room: the code is not at fault.
  if (error == engine::net::JoinError::kLimitReached) {
    ShowServiceFull();
    return;
  }
  // A new code can name a room that other players started a moment ago (rooms stay a while after they
  // empty). Nobody has seen this code yet, so the creator's device quietly draws another instead of
  // telling the player that the room they are making cannot be entered.
  const bool takenByOthers =
      error == engine::net::JoinError::kRoomClosed || error == engine::net::JoinError::kRoomFull;
  if (settings->gameMode == Mode::CREATE_ROOM && takenByOthers && !codeShown_ &&
      codeDraws_ < PRIVATE_ROOM_DRAWS) {
    roomId = -1;
    CreateRoom();
    return;
  }
  StopSearching();
  Show(roomJoinFailedPanel, true);
}

void NetworkRoomManager::OnJoinedRoom() {
  if (!active()) return;
  SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device());
  // Back in the room after a reconnect: the match goes on where it was.
  if (controller && controller->IsGameStarted) return;
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  const engine::net::Room* room = client ? client->currentRoom() : nullptr;
  if (!room) return;
  if (room->playerCount() <= 1) {
    HandleRoomJoined();
    return;
  }
  CloseTheRoom();
  DisableSearchingUI();
  if (controller) controller->OpponentJoined();
  const core::LevelManager* settings = core::LevelManager::instance;
  if (settings && settings->gameMode == Mode::MULTIPLAYER && client) {
    // Timed on the service's clock, not this device's: a device catching up on slow frames runs its
    // own clock ahead of the master's progress, and would leave an honest master's room too soon.
    const std::int64_t since = client->serverTimestampMs();
    InvokeRepeating("MatchStartTimeout", 0.25, 0.25, [this, since] {
      const SoccerGameManager* started = SoccerGameManager::Instance.GetFor(device());
      const engine::net::NetworkClient* link = engine::net::NetworkClient::Find(device());
      if (started && started->IsGameStarted) {
        CancelInvoke("MatchStartTimeout");
      } else if (link && link->serverTimestampMs() - since >= MATCH_START_TIMEOUT * 1000) {
        CancelInvoke("MatchStartTimeout");
        SearchAgain("the room's master did not begin the match");
      }
    });
  }
}

void NetworkRoomManager::SearchAgain(std::string_view why) {
  device().log().info("Searching again: {}", why);
  if (engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
      client && client->inRoom())
    client->LeaveRoom(false);
  // A fresh scene, so nothing of the room that never played (the second player's view of the pitch,
  // a waiting banner) is left over; its room step waits for the client to be out of this room.
  core::StopSound(core::AudioManager::PLAY_TICK);
  device().LoadScene(std::string(device().activeSceneName()));
}

void NetworkRoomManager::OnPlayerEnteredRoom(const engine::net::Player& newPlayer) {
  if (!active()) return;
  SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device());
  // There is exactly one start per scene.
  if (controller && controller->IsGameStarted) return;
  DisableSearchingUI();
  CloseTheRoom();
  if (controller) controller->StartGame(newPlayer);
}

void NetworkRoomManager::OnPlayerLeftRoom(const engine::net::Player& /*otherPlayer*/) {
  if (!active()) return;
  const SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device());
  if (!controller || controller->isGameOver) return;
  // Nobody wins a match that never began: a player who joins rooms and leaves before the first kick
  // would otherwise hand out wins (and their XP) for nothing.
  if (!controller->IsGameStarted) {
    const core::LevelManager* settings = core::LevelManager::instance;
    if (settings && settings->gameMode == Mode::MULTIPLAYER) {
      SearchAgain("the opponent left before the match began");
    } else {
      core::PlaySound(core::AudioManager::PLAYER_LEFT);
      Show(disconnect, true);
    }
    return;
  }
  core::PlaySound(core::AudioManager::PLAYER_LEFT);
  Show(disconnect, true);
  Invoke("ShowGameOver", 1.0, [this] { ShowGameOver(); });
}

void NetworkRoomManager::OnDisconnected(engine::net::DisconnectCause cause) {
  if (!active()) return;
  // A departure reported just before this device lost the service (a service stopping closes its
  // peers in turn) is no win: the disconnect stands, with its refund.
  if (IsInvoking("ShowGameOver")) {
    CancelInvoke("ShowGameOver");
    Show(disconnect, false);
  }
  StopSearching();
  Show(serviceFullPanel, false);  // its controls need the connection
  if (engine::Text* text = errorText.get()) text->text = std::string(engine::net::ToString(cause));
  Show(disconnectedPanel, true);
  const core::LevelManager* settings = core::LevelManager::instance;
  if (settings && settings->refundDisconnectCoins) RefundBetAmount();
}

}  // namespace match
