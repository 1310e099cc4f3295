/*
 * Converts between the game-side types and the protocol's, in both directions for properties, with
 * ArgFromWire as the separate way back for call arguments. Containers are converted element by
 * element through the single-value overloads, and those dispatch on the type held in the variant.
 * The last functions set the message size limit and derive from it how many poses fit one stream
 * message.
 */
#include "platform/multiplayer/internal/wire.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace engine::net::internal {

protocol::Vec3 ToWire(const glm::vec3& v) {
  return protocol::Vec3{v.x, v.y, v.z};
}
protocol::Quat ToWire(const glm::quat& q) {
  return protocol::Quat{q.x, q.y, q.z, q.w};
}
glm::vec3 FromWire(const protocol::Vec3& v) {
  return glm::vec3(v.x, v.y, v.z);
}
glm::quat FromWire(const protocol::Quat& q) {
  return glm::quat(q.w, q.x, q.y, q.z);  // glm takes w first
}

protocol::Value ToWire(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> protocol::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::quat>) {
          return ToWire(v);
        } else {
          // The remaining types pass straight through, so a type added to PropertyValue has to
          // convert to protocol::Value or get a branch above.
          return v;
        }
      },
      value);
}

PropertyValue FromWire(const protocol::Value& value) {
  return std::visit(
      [](const auto& v) -> PropertyValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, protocol::Vec3> || std::is_same_v<T, protocol::Quat>) {
          return FromWire(v);
        } else {
          return v;
        }
      },
      value);
}

protocol::PropertyMap ToWire(const Properties& properties) {
  protocol::PropertyMap out;
  for (const auto& [key, value] : properties) out.emplace(key, ToWire(value));
  return out;
}

Properties FromWire(const protocol::PropertyMap& properties) {
  Properties out;
  for (const auto& [key, value] : properties) out.emplace(key, FromWire(value));
  return out;
}

protocol::RoomOptions ToWire(const RoomOptions& options) {
  protocol::RoomOptions out;
  out.max_players = options.maxPlayers;
  out.visible = options.isVisible;
  out.open = options.isOpen;
  out.empty_room_ttl_ms = options.emptyRoomTtlMs;
  out.player_ttl_ms = options.playerTtlMs;
  out.properties = ToWire(options.customProperties);
  return out;
}

protocol::Value ToWire(const RpcArg& arg) {
  return std::visit(
      [](const auto& v) -> protocol::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int32_t>) {
          // Integers travel as 64 bits; ArgFromWire narrows them again.
          return static_cast<std::int64_t>(v);
        } else if constexpr (std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::quat>) {
          return ToWire(v);
        } else {
          return v;
        }
      },
      arg);
}

std::vector<protocol::Value> ToWire(const std::vector<RpcArg>& args) {
  std::vector<protocol::Value> out;
  out.reserve(args.size());
  for (const RpcArg& arg : args) out.push_back(ToWire(arg));
  return out;
}

// Gives nullopt for kinds that no branch matches and for integers that don't fit, so the caller
// has to check before using the result.
std::optional<RpcArg> ArgFromWire(const protocol::Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    // 2147483647 passes; 2147483648 is refused rather than wrapping to a negative number.
    if (*i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    // Naming the alternative keeps the variant from choosing one by conversion.
    return RpcArg(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(*i));
  }
  if (const auto* b = std::get_if<bool>(&value)) return RpcArg(std::in_place_type<bool>, *b);
  if (const auto* s = std::get_if<std::string>(&value)) return RpcArg(std::in_place_type<std::string>, *s);
  if (const auto* v = std::get_if<protocol::Vec3>(&value)) {
    return RpcArg(std::in_place_type<glm::vec3>, FromWire(*v));
  }
  if (const auto* q = std::get_if<protocol::Quat>(&value)) {
    return RpcArg(std::in_place_type<glm::quat>, FromWire(*q));
  }
  return std::nullopt;
}

std::string_view WireKindName(const protocol::Value& value) {
  // Relies on the order of alternatives in protocol::Value: reordering them there silently changes
  // these names.
  switch (value.index()) {
    case 0:
      return "nil";
    case 1:
      return "boolean";
    case 2:
      return "integer";
    case 3:
      return "float";
    case 4:
      return "text";
    case 5:
      return "vector3";
    case 6:
      return "rotation";
    case 7:
      return "integer array";
    default:
      return "unknown";
  }
}

const protocol::Limits& ServiceLimits() {
  // Built once, on first use, and shared afterwards. Just the message size is set here, to 8192
  // bytes; the other limits keep the protocol's defaults.
  static const protocol::Limits limits = [] {
    protocol::Limits l;
    l.max_message_bytes = std::size_t{8} * 1024;
    return l;
  }();
  return limits;
}

std::size_t StreamPosesPerMessage() {
  // At least 1, even when no pose fits by the limits, so that splitting poses by this number can't
  // divide by zero or stall.
  static const std::size_t poses = std::max<std::size_t>(1, protocol::MaxStreamPoses(ServiceLimits()));
  return poses;
}

}  // namespace engine::net::internal
