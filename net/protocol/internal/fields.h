// The wire layout of every message: its map keys and the field each one carries, in one place, so the
// encoder and the decoder cannot drift apart. A visitor is called as v("key", field) for every field;
// the same list serves the const (encoding) and the mutable (decoding) case.
//
// Keys are short because they travel in every frame. "v" and "t" are the envelope's (version, type) and
// must not be used by any message.
#pragma once

#include <concepts>
#include <type_traits>

#include "protocol/message.h"

namespace rooms::protocol::internal {

// Picks the key list for a struct by its type: every list is an overload of one template, Fields,
// constrained by Is, which strips const so that the same overload takes a struct being read or one
// being filled. The visitor is passed by reference, so it can carry state from one field to the
// next, and the fields reach it in the order listed. A field that is itself a record, or a list of
// them, gets a single call here; Record lets a visitor recognize such a type and call Fields again
// for its inner map.
template <class M, class T>
concept Is = std::same_as<std::remove_const_t<M>, T>;

inline constexpr const char* kVersionKey = "v";
inline constexpr const char* kTypeKey = "t";

// Shared records.

template <class V, Is<RoomOptions> M>
void Fields(V& v, M& m) {
  v("max", m.max_players);
  v("vis", m.visible);
  v("open", m.open);
  v("ettl", m.empty_room_ttl_ms);
  v("pttl", m.player_ttl_ms);
  v("props", m.properties);
}

// Repeats the six keys of RoomOptions beside the name, flat in one map instead of nested under
// "opts". The two lists are separate, so an option added to one does not appear in the other.
template <class V, Is<RoomInfo> M>
void Fields(V& v, M& m) {
  v("name", m.name);
  v("max", m.max_players);
  v("vis", m.visible);
  v("open", m.open);
  v("ettl", m.empty_room_ttl_ms);
  v("pttl", m.player_ttl_ms);
  v("props", m.properties);
}

template <class V, Is<ActorInfo> M>
void Fields(V& v, M& m) {
  v("actor", m.actor);
  v("nick", m.nick_name);
  v("props", m.properties);
  v("inactive", m.inactive);
}

template <class V, Is<NetworkObject> M>
void Fields(V& v, M& m) {
  v("creator", m.creator);
  v("tpl", m.template_name);
  v("pos", m.position);
  v("rot", m.rotation);
  v("views", m.view_ids);
  v("data", m.data);
}

template <class V, Is<ViewOwner> M>
void Fields(V& v, M& m) {
  v("view", m.view_id);
  v("owner", m.owner);
}

// Shared by StreamBatch and StreamBatchUpdate, so a change here alters both directions at once. A
// longer pose also lowers how many fit in a frame, which MaxStreamPoses has to reflect.
template <class V, Is<StreamPose> M>
void Fields(V& v, M& m) {
  v("view", m.view_id);
  v("seq", m.sequence);
  v("pos", m.position);
  v("rot", m.rotation);
}

// Client operations.

template <class V, Is<Connect> M>
void Fields(V& v, M& m) {
  v("app", m.app_id);
  v("ver", m.app_version);
}

template <class V, Is<SetNickName> M>
void Fields(V& v, M& m) {
  v("nick", m.nick_name);
}

template <class V, Is<SetPlayerProperties> M>
void Fields(V& v, M& m) {
  v("props", m.properties);
}

template <class V, Is<CreateRoom> M>
void Fields(V& v, M& m) {
  v("name", m.name);
  // RoomOptions becomes a map of its own under this key, so its keys cannot collide with the ones
  // at this level.
  v("opts", m.options);
}

template <class V, Is<JoinRoom> M>
void Fields(V& v, M& m) {
  v("name", m.name);
}

template <class V, Is<JoinOrCreateRoom> M>
void Fields(V& v, M& m) {
  v("name", m.name);
  v("opts", m.options);
}

template <class V, Is<JoinRandomRoom> M>
void Fields(V& v, M& m) {
  // A key has meaning only within its own map: "max" is the expected player count here and the
  // room's own maximum in RoomOptions.
  v("max", m.expected_max_players);
  v("create", m.create);
}

template <class V, Is<LeaveRoom> M>
void Fields(V& v, M& m) {
  v("inactive", m.inactive);
}

template <class V, Is<RejoinRoom> M>
void Fields(V& v, M& m) {
  v("name", m.name);
  v("actor", m.actor);
  v("token", m.token);
}

template <class V, Is<SetRoomProperties> M>
void Fields(V& v, M& m) {
  v("props", m.properties);
  v("expect", m.expected);
  v("stamp", m.stamp_server_time);
  v("vis", m.visible);
  v("open", m.open);
}

template <class V, Is<RemoteCall> M>
void Fields(V& v, M& m) {
  v("view", m.view_id);
  v("m", m.method);
  v("to", m.target);
  v("actor", m.target_actor);
  v("args", m.args);
}

template <class V, Is<Instantiate> M>
void Fields(V& v, M& m) {
  v("tpl", m.template_name);
  v("pos", m.position);
  v("rot", m.rotation);
  v("views", m.view_ids);
  v("data", m.data);
}

template <class V, Is<DestroyObject> M>
void Fields(V& v, M& m) {
  v("view", m.view_id);
}

template <class V, Is<TransferOwnership> M>
void Fields(V& v, M& m) {
  v("view", m.view_id);
  v("owner", m.new_owner);
}

template <class V, Is<StreamTransform> M>
void Fields(V& v, M& m) {
  v("view", m.view_id);
  v("seq", m.sequence);
  v("pos", m.position);
  v("rot", m.rotation);
}

template <class V, Is<Ping> M>
void Fields(V& v, M& m) {
  v("ct", m.client_time);
}

template <class V, Is<StreamBatch> M>
void Fields(V& v, M& m) {
  v("poses", m.poses);
}

// Server events.

template <class V, Is<Welcome> M>
void Fields(V& v, M& m) {
  // Every server event in this section opens with "st", so a new one should carry the server time
  // under the same key.
  v("st", m.server_time);
}

template <class V, Is<RoomEntered> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("op", m.operation);
  v("created", m.created);
  v("room", m.room);
  v("actor", m.actor);
  v("master", m.master);
  // The lists nest records inside the message, so a further level below one of them counts against
  // Limits::max_depth.
  v("actors", m.actors);
  v("objects", m.objects);
  v("owners", m.view_owners);
  v("token", m.rejoin_token);
}

template <class V, Is<JoinFailed> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("op", m.operation);
  v("code", m.code);
  v("name", m.room_name);
}

template <class V, Is<LeftRoom> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
}

template <class V, Is<PlayerEntered> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("actor", m.actor);
  v("rejoined", m.rejoined);
}

template <class V, Is<PlayerLeft> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("actor", m.actor);
  v("inactive", m.inactive);
}

template <class V, Is<MasterChanged> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("master", m.master);
}

template <class V, Is<PlayerPropertiesChanged> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("actor", m.actor);
  v("nick", m.nick_name);
  v("props", m.properties);
}

template <class V, Is<RoomPropertiesChanged> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("sender", m.sender);
  v("props", m.properties);
  v("vis", m.visible);
  v("open", m.open);
}

// Keeps the view, method and arguments of RemoteCall under the same keys but drops "to" and
// "actor": a receiver learns who called, not how the targets were chosen.
template <class V, Is<RelayedCall> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("sender", m.sender);
  v("view", m.view_id);
  v("m", m.method);
  v("args", m.args);
}

template <class V, Is<Instantiated> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  // The whole NetworkObject goes under one key, so an object has the same layout here as in the
  // list of RoomEntered, its creator included.
  v("obj", m.object);
}

template <class V, Is<ObjectDestroyed> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("sender", m.sender);
  v("view", m.view_id);
}

template <class V, Is<OwnershipChanged> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("sender", m.sender);
  v("view", m.view_id);
  v("owner", m.owner);
}

template <class V, Is<StreamBatchUpdate> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  // One sender stands for the whole batch, since a StreamPose has no sender field. Poses from
  // different senders therefore need separate updates.
  v("sender", m.sender);
  v("poses", m.poses);
}

template <class V, Is<Pong> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("ct", m.client_time);
}

template <class V, Is<ServerError> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("op", m.operation);
  v("code", m.code);
  v("detail", m.detail);
}

template <class V, Is<DisconnectNotice> M>
void Fields(V& v, M& m) {
  v("st", m.server_time);
  v("cause", m.cause);
}

// Whether a struct is encoded as a nested map through Fields (as opposed to a scalar or container).
struct AnyVisitor {
  // Record only needs some type to stand for V. Its requires-expression is unevaluated, so this
  // operator does not run there.
  template <class T>
  void operator()(const char*, T&) {}
};
// True when a Fields overload accepts T: it holds for RoomOptions and const RoomOptions, not for
// int. Messages such as StreamBatch satisfy it too. A new struct without an overload is simply not
// a Record, so the key list has to be added along with the type.
template <class T>
concept Record = requires(AnyVisitor& v, T& t) {
  Fields(v, t);
};

}  // namespace rooms::protocol::internal
