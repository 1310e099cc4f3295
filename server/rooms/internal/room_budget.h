// What each part of a room costs: the bytes it takes in the room-entry event (RoomEntered) a joiner
// receives, measured with the codec itself, and an estimate of the heap it holds in the service.
//
// The entry event carries the whole room, so it is the one message whose size the players of a room
// decide. The service keeps it within one client frame by bounding the parts it is built from: the
// room's shared state (properties, cached objects, view owners) and each player's (nick name and
// properties). Every part is measured as the bytes it adds to an otherwise empty entry event; the
// fixed part (the longest room name, the token, every number at its widest) and the few bytes an
// array or map header grows by are in base().
#pragma once

#include <cstddef>
#include <string_view>

#include "protocol/message.h"

namespace rooms::internal {

class RoomBudget {
 public:
  explicit RoomBudget(std::size_t max_name_bytes);

  // The entry event of an empty room, at its largest.
  std::size_t base() const { return base_; }
  // The bytes each part adds to the entry event.
  std::size_t RoomProperties(const protocol::PropertyMap& properties) const;
  std::size_t Actor(std::string_view nick_name, const protocol::PropertyMap& properties) const;
  std::size_t Object(const protocol::NetworkObject& object) const;
  // A line of the view owners; every view the room records reserves one, so moving views never grows
  // the room.
  std::size_t view_owner() const { return view_owner_; }

  // Heap estimates, for the service's memory budget: a part's entry bytes twice over (the value and
  // the key it is filed under) plus a node per entry, and a fixed cost per room and per connection.
  static constexpr std::size_t kRoomMemory = 1024;
  static constexpr std::size_t kSessionMemory = 1024;
  static constexpr std::size_t kEntryMemory = 128;
  static std::size_t Memory(std::size_t entry_bytes, std::size_t entries) {
    return 2 * entry_bytes + kEntryMemory * entries;
  }
  static std::size_t PropertiesMemory(std::size_t entry_bytes, const protocol::PropertyMap& properties) {
    return Memory(entry_bytes, properties.size() + 1);
  }
  static std::size_t ObjectMemory(std::size_t entry_bytes, const protocol::NetworkObject& object);

 private:
  std::size_t Added(const protocol::RoomEntered& with_part) const;

  std::size_t empty_ = 0;  // the encoded size of a default RoomEntered
  std::size_t base_ = 0;
  std::size_t view_owner_ = 0;
};

}  // namespace rooms::internal
