/*
 * Turns room service callbacks into a growing list of entries that tests query by text. Each
 * callback builds a short string, with an actor number, cause or error where there is one, and
 * hands it to Add, which stamps the time and appends. Count and Find then scan the list from the
 * oldest entry, so the strings built here are what tests must spell out.
 */
#include "support/network_recorder.h"

#include <algorithm>

namespace support {

using engine::net::Player;

int NetworkRecorder::Count(std::string_view text) const {
  // The whole text must be equal: "PlayerEntered 1" doesn't count "PlayerEntered 12", and
  // "PlayerEntered" alone matches neither.
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.text == text; }));
}

const NetworkRecorder::Entry* NetworkRecorder::Find(std::string_view text) const {
  const auto it =
      std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.text == text; });
  // Points into `entries`, so a later Add may reallocate the vector and leave the pointer
  // dangling; copy the entry before advancing time.
  return it == entries.end() ? nullptr : &*it;
}

std::vector<std::string> NetworkRecorder::Texts() const {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.text);
  return out;
}

void NetworkRecorder::Add(std::string text, Player player) {
  // Reports that aren't about a player carry a default Player, so check the text before reading
  // that field.
  entries.push_back(Entry{std::move(text), time().time, std::move(player)});
}

void NetworkRecorder::OnConnectedToMaster() {
  Add("ConnectedToMaster");
}
void NetworkRecorder::OnDisconnected(engine::net::DisconnectCause cause) {
  Add("Disconnected " + std::string(engine::net::ToString(cause)));
}
void NetworkRecorder::OnJoinRandomFailed(engine::net::JoinError error, std::string_view /*message*/) {
  // Only the error code is kept; the message is dropped here and in the other two failure reports.
  Add("JoinRandomFailed " + std::string(engine::net::ToString(error)));
}
void NetworkRecorder::OnCreateRoomFailed(engine::net::JoinError error, std::string_view /*message*/) {
  Add("CreateRoomFailed " + std::string(engine::net::ToString(error)));
}
void NetworkRecorder::OnJoinRoomFailed(engine::net::JoinError error, std::string_view /*message*/) {
  Add("JoinRoomFailed " + std::string(engine::net::ToString(error)));
}
void NetworkRecorder::OnCreatedRoom() {
  Add("CreatedRoom");
}
void NetworkRecorder::OnJoinedRoom() {
  Add("JoinedRoom");
}
void NetworkRecorder::OnLeftRoom() {
  Add("LeftRoom");
}
void NetworkRecorder::OnPlayerEnteredRoom(const Player& newPlayer) {
  Add("PlayerEntered " + std::to_string(newPlayer.actorNumber()), newPlayer);
}
void NetworkRecorder::OnPlayerRejoinedRoom(const Player& player) {
  Add("PlayerRejoined " + std::to_string(player.actorNumber()), player);
}
void NetworkRecorder::OnPlayerLeftRoom(const Player& otherPlayer) {
  Add("PlayerLeft " + std::to_string(otherPlayer.actorNumber()), otherPlayer);
}
void NetworkRecorder::OnMasterClientSwitched(const Player& newMaster) {
  // The number is that of the new master, not of the one replaced.
  Add("MasterSwitched " + std::to_string(newMaster.actorNumber()), newMaster);
}
void NetworkRecorder::OnPlayerPropertiesUpdate(const Player& player,
                                               const engine::net::Properties& /*changed*/) {
  Add("PlayerProperties " + std::to_string(player.actorNumber()), player);
}
void NetworkRecorder::OnRoomPropertiesUpdate(const engine::net::Properties& /*changed*/) {
  // Which properties changed isn't recorded, so two different updates leave equal texts.
  Add("RoomProperties");
}

}  // namespace support
