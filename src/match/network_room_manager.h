#pragma once
// The match scene's link to the room service: it connects, publishes the local player's nick name,
// picture reference and striker design, and enters a room for the launched mode (any random room, or a
// private room named by a four-digit code). It tells the match controller when both players are there,
// shows the searching screen and the failure notices, ends the match in the local player's favour when
// the opponent leaves, and hands the stake back after a disconnect when the match settings ask for it.
//
// Without match settings on the device (a scene loaded by a tool or a test on its own) nobody launched a
// match, and the component stays idle: it neither connects nor answers the service's reports.

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace match {

class NetworkRoomManager : public engine::Component, public engine::net::NetworkCallbacks {
 public:
  static constexpr std::string_view CREATING_ROOM = "Creating Room...";
  static constexpr int PRIVATE_ROOM_MIN = 1000;  // the four-digit codes, inclusive
  static constexpr int PRIVATE_ROOM_MAX = 9999;
  static constexpr std::int64_t PRIVATE_ROOM_TTL_MS = 120000;
  static constexpr int QUICK_RESEND_ATTEMPTS = 3;
  static constexpr int SENT_COUNT_ALLOWANCE = 7;
  // Fresh codes drawn in a row when each one names somebody else's closed or full room.
  static constexpr int PRIVATE_ROOM_DRAWS = 20;
  // Seconds (of the service's clock) a joiner of a random room waits for the room's master to begin the
  // match. An honest master
  // begins it the moment the joiner arrives, so this is only reached beside a player that holds its room
  // without playing: the joiner leaves and searches again rather than wait for the turn clock that never
  // starts.
  static constexpr double MATCH_START_TIMEOUT = 5.0;

  int maxPlayersPerRoom = 2;
  int roomId = -1;  // the code of the private room this device created in this scene; -1 while none
  bool connecToGameServer = true;
  engine::LogLevel loglevel = engine::LogLevel::info;
  engine::Ref<engine::Text> searchingText;
  engine::Ref<engine::Animator> playerSearchingAnim;
  engine::Ref<engine::GameObject> shareRoomIdPanel;
  engine::Ref<engine::Text> matchcode;
  engine::Ref<engine::GameObject> roomJoinFailedPanel;
  // Shown when the service refuses a new room because it holds as many as it may; its controls are
  // TryAgain and GoHome.
  engine::Ref<engine::GameObject> serviceFullPanel;
  engine::Ref<engine::GameObject> disconnectedPanel;
  engine::Ref<engine::Text> errorText;
  engine::Ref<engine::GameObject> disconnect;  // the notice that the opponent has left
  engine::Ref<engine::GameObject> playOffline;

  // The picture reference a player publishes as "pic": the built-in avatar's index, since a player is
  // never logged in to the social network before its client exists.
  // "pic": the social user id for a logged-in player showing the social photo, else "Empty:" and the avatar.
  static std::string PictureReference(const engine::Prefs& prefs, std::string_view loggedInUserId = {});

  void Connect();
  // What this scene's mode asks a fleet's directory for.
  engine::net::ServiceRoute Route() const;
  // Enters a room for the current mode, after publishing the player's properties.
  void CreateRoom();
  void SetPlayerProperties();
  void HandleRoomJoined();
  void CloseTheRoom();
  void DisableSearchingUI();
  void ShowGameOver();
  void RefundBetAmount();
  // The disconnect panel's control: back to the service and into the last room.
  void Reconnect();
  // The searching screen's offline control: out of the room (nobody may join a player who has gone) and
  // into the offline carrom game.
  void PlayOffline();
  // The full-service panel's controls. A refusal for want of room lasts as long as other players' matches
  // do, so the device never retries on its own: the player chooses to try again or to leave, and leaving
  // gives back whatever stake was taken.
  void TryAgain();
  void GoHome();

  void Awake() override;

  void OnConnectedToMaster() override;
  void OnDisconnected(engine::net::DisconnectCause cause) override;
  void OnJoinRandomFailed(engine::net::JoinError error, std::string_view message) override;
  void OnCreateRoomFailed(engine::net::JoinError error, std::string_view message) override;
  void OnJoinRoomFailed(engine::net::JoinError error, std::string_view message) override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const engine::net::Player& newPlayer) override;
  void OnPlayerLeftRoom(const engine::net::Player& otherPlayer) override;

 private:
  bool active() const { return active_; }
  void StopSearching();
  void ShowServiceFull();
  // Out of this room, and the search begins again in a fresh match scene.
  void SearchAgain(std::string_view why);
  // A random room: visible and open, of the room capacity, otherwise the service's defaults.
  engine::net::RoomOptions RandomRoomOptions() const;

  bool active_ = false;
  // The room step waits for the client to finish leaving the last match's room.
  bool enterWhenLeft_ = false;
  bool refunded_ = false;
  // The creator's code has been shown, so a friend may be typing it: from then on it is never redrawn.
  bool codeShown_ = false;
  int codeDraws_ = 0;
};

}  // namespace match
