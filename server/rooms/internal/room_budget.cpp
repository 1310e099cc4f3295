#include "rooms/internal/room_budget.h"

#include <limits>
#include <string>

#include "protocol/codec.h"

namespace rooms::internal {

namespace {

using namespace protocol;

constexpr std::int32_t kWidestInt32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kWidestInt64 = std::numeric_limits<std::int64_t>::min();
// Rejoin tokens are 16 random bytes in hex.
constexpr std::size_t kTokenChars = 32;
// Three arrays and two maps (room properties, and the joining actor's) may each need a longer header
// than the empty event's: up to four more bytes each.
constexpr std::size_t kHeaderGrowth = 5 * 4;

}  // namespace

RoomBudget::RoomBudget(std::size_t max_name_bytes) {
  empty_ = Encode(RoomEntered{}).size();
  RoomEntered widest;
  widest.server_time = kWidestInt64;
  widest.room =
      RoomInfo{std::string(max_name_bytes, 'x'), kWidestInt32, true, true, kWidestInt64, kWidestInt64, {}};
  widest.actor = kWidestInt32;
  widest.master = kWidestInt32;
  widest.rejoin_token = std::string(kTokenChars, '0');
  base_ = Encode(widest).size() + kHeaderGrowth;
  RoomEntered owner;
  owner.view_owners.push_back(ViewOwner{kWidestInt32, kWidestInt32});
  view_owner_ = Added(owner);
}

std::size_t RoomBudget::Added(const RoomEntered& with_part) const {
  return Encode(with_part).size() - empty_;
}

std::size_t RoomBudget::RoomProperties(const PropertyMap& properties) const {
  RoomEntered m;
  m.room.properties = properties;
  return Added(m);
}

std::size_t RoomBudget::Actor(std::string_view nick_name, const PropertyMap& properties) const {
  RoomEntered m;
  m.actors.push_back(ActorInfo{kWidestInt32, std::string(nick_name), properties, true});
  return Added(m);
}

std::size_t RoomBudget::Object(const NetworkObject& object) const {
  RoomEntered m;
  m.objects.push_back(object);
  return Added(m);
}

std::size_t RoomBudget::ObjectMemory(std::size_t entry_bytes, const NetworkObject& object) {
  const std::size_t data = object.data ? object.data->size() : 0;
  return Memory(entry_bytes, 1 + data + object.view_ids.size());
}

}  // namespace rooms::internal
