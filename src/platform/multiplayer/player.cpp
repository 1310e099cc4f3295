/*
 * Reads a player's details from the shared record behind the handle, with neutral answers when
 * there is none: number 0, an empty name, no properties and false for the flags.
 */
#include "platform/multiplayer/player.h"

#include "platform/multiplayer/internal/player_state.h"

namespace engine::net {

namespace {
// Handles without a record return references to these two, so they must outlive the call.
const std::string kNoName;
const Properties kNoProperties;
}  // namespace

int Player::actorNumber() const {
  return state_ ? state_->actorNumber : 0;
}
const std::string& Player::nickName() const {
  return state_ ? state_->nickName : kNoName;
}
const Properties& Player::customProperties() const {
  return state_ ? state_->properties : kNoProperties;
}
bool Player::isLocal() const {
  return state_ && state_->isLocal;
}
bool Player::isMasterClient() const {
  return state_ && state_->isMaster;
}
bool Player::isInactive() const {
  return state_ && state_->inactive;
}
bool Player::inRoom() const {
  return state_ && state_->inRoom;
}
std::int64_t Player::GetInt(std::string_view key, std::int64_t fallback) const {
  // The net:: qualifier is needed because the member GetInt hides the free function.
  return net::GetInt(customProperties(), key, fallback);
}
std::string Player::GetText(std::string_view key, std::string_view fallback) const {
  return net::GetText(customProperties(), key, fallback);
}

}  // namespace engine::net
