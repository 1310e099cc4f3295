#pragma once
// Conversions between the client's types and the protocol's.

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/multiplayer/properties.h"
#include "platform/multiplayer/room_options.h"
#include "platform/multiplayer/rpc.h"
#include "protocol/codec.h"
#include "protocol/message.h"

namespace engine::net::internal {

namespace protocol = rooms::protocol;

protocol::Vec3 ToWire(const glm::vec3& v);
protocol::Quat ToWire(const glm::quat& q);
glm::vec3 FromWire(const protocol::Vec3& v);
glm::quat FromWire(const protocol::Quat& q);

protocol::Value ToWire(const PropertyValue& value);
PropertyValue FromWire(const protocol::Value& value);
protocol::PropertyMap ToWire(const Properties& properties);
Properties FromWire(const protocol::PropertyMap& properties);
protocol::RoomOptions ToWire(const RoomOptions& options);

protocol::Value ToWire(const RpcArg& arg);
std::vector<protocol::Value> ToWire(const std::vector<RpcArg>& args);
// Empty for a value no remote-call argument can be (nil, a float, an integer array, an integer outside
// 32 bits).
std::optional<RpcArg> ArgFromWire(const protocol::Value& value);
// The wire kind of a value, for log lines.
std::string_view WireKindName(const protocol::Value& value);

// The limits brevanta-rooms applies to client frames by default (its frame cap is 8 KiB, far below
// what it may send). The client checks what it sends against them, because the service closes a peer
// that sends a frame it rejects.
const protocol::Limits& ServiceLimits();
// The most poses one stream message may carry under ServiceLimits().
std::size_t StreamPosesPerMessage();

}  // namespace engine::net::internal
