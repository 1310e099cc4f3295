#pragma once
// The network identity of an object: a view id that names the same object on every device of the
// room, its owner, and the remote calls that reach it.
//
// A view gets its id in one of two ways. Objects made by NetworkClient::Instantiate get theirs from the
// creator before any of their components wake, so Awake already sees viewId(), the owner and isMine().
// A view that is part of a scene (the same object on every device's copy of the scene) takes
// `sceneViewId`, set by the scene data, at Awake; scene views are owned by the room, so the master
// client acts for them until someone takes them over.
//
// Remote calls are registered by name on the view, typically in Awake of the component that handles
// them:
//     view.RegisterRpc("MoveStriker", this, &trajectoryScript::MoveStriker);
// where MoveStriker takes (glm::vec3, glm::vec3, glm::quat), optionally followed by `const RpcInfo&`.
// Arguments are checked against those kinds on arrival: a call with the wrong count or kinds, a name
// nobody registered, or a view id that does not exist here is logged and dropped. Several components
// may register the same name; each runs, in registration order.
//
// Delivery is reliable and in sending order per sender. A call to all (or to the local player) runs on
// the sender at once, inside Rpc()/RpcTo(), after it has been queued for the others, so anything the
// handler sends in turn reaches the other devices after the call itself.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/multiplayer/player.h"
#include "platform/multiplayer/rpc.h"

namespace engine::net {

class NetworkClient;
class TransformStreamer;

// View ids are handed out in blocks: 1 to kViewIdsPerActor - 1 for scene views, then one block per
// actor number, so two devices never pick the same id for their creations.
inline constexpr int kViewIdsPerActor = 10000;

class NetworkView final : public Component {
 public:
  // A scene view's id may be given here, which also works outside a scene build, where Awake runs
  // inside AddComponent.
  explicit NetworkView(int sceneId = 0) : sceneViewId(sceneId) {}
  ~NetworkView() override;

  // Scene data: the id every device's copy of this scene object shares, 1 to kViewIdsPerActor - 1.
  // Read at Awake (and once more at Start, for an id set after AddComponent).
  int sceneViewId = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // 0 until the view has been given an id.
  int viewId() const { return viewId_; }
  // The actor that created the object; 0 for a scene view.
  int creatorActorNr() const { return creator_; }
  // The actor whose device controls the view; 0 means the room (the master client acts for it).
  int ownerActorNr() const;
  Player owner() const;
  // This device controls the view: it owns it, or it is the master client and the room owns it, or the
  // client is in offline mode. False while the client is not in a room.
  bool isMine() const;
  bool isSceneView() const { return viewId_ != 0 && creator_ == 0; }

  // Hands the view to another actor of the room. Allowed to the current owner and to the master client;
  // false (with a log line) otherwise or when `actor` is not in the room.
  bool TransferOwnership(int actor);
  bool TransferOwnership(const Player& player) { return TransferOwnership(player.actorNumber()); }

  template <class C, class R, class... P>
  void RegisterRpc(std::string name, C* target, R (C::*method)(P...));

  // Sends a call to all or to the others. False (with a log line) when the call cannot go: the view has
  // no id, the client is not in a room (nor offline), or an argument cannot be sent (a non-finite
  // vector, a text over the service's limits).
  template <class... A>
  bool Rpc(std::string_view method, RpcTarget target, const A&... args) {
    return Send(method, target, 0, {detail::ToRpcArg(args)...});
  }
  // Sends a call to one player by actor number; a call to the local player runs here at once.
  template <class... A>
  bool RpcTo(std::string_view method, int actorNumber, const A&... args) {
    return Send(method, RpcTarget::kOthers, actorNumber, {detail::ToRpcArg(args)...});
  }
  template <class... A>
  bool RpcTo(std::string_view method, const Player& player, const A&... args) {
    return RpcTo(method, player.actorNumber(), args...);
  }

 private:
  friend class NetworkClient;
  friend class TransformStreamer;

  struct Handler {
    std::string name;
    Ref<Component> target;
    std::vector<std::size_t> kinds;  // RpcArg alternative indices, in parameter order
    std::function<void(Component&, const std::vector<RpcArg>&, const RpcInfo&)> invoke;
  };

  NetworkClient& client() const;
  void AddHandler(Handler handler);
  // `actor` 0: to `target`; otherwise to that actor alone.
  bool Send(std::string_view method, RpcTarget target, int actor, const std::vector<RpcArg>& args);
  // Runs every handler of `method` whose kinds match; logs and drops the call otherwise.
  void Receive(std::string_view method, const std::vector<RpcArg>& args, const RpcInfo& info);

  NetworkClient* client_ = nullptr;  // set when the view is registered with its device's client
  int viewId_ = 0;
  int creator_ = 0;
  std::vector<Handler> handlers_;
  TransformStreamer* streamer_ = nullptr;
};

template <class C, class R, class... P>
void NetworkView::RegisterRpc(std::string name, C* target, R (C::*method)(P...)) {
  static_assert(std::is_base_of_v<Component, C>, "remote-call handlers are components");
  using Params = std::tuple<P...>;
  constexpr bool kWithInfo = detail::LastIsInfo<P...>::value;
  constexpr std::size_t kWire = sizeof...(P) - (kWithInfo ? 1 : 0);
  Handler handler;
  handler.name = std::move(name);
  handler.target = Ref<Component>(target);
  handler.kinds = detail::Kinds<Params>(std::make_index_sequence<kWire>{});
  handler.invoke = [method](Component& self, const std::vector<RpcArg>& args, const RpcInfo& info) {
    detail::Call<Params, kWithInfo>(static_cast<C&>(self), method, args, info,
                                    std::make_index_sequence<kWire>{});
  };
  AddHandler(std::move(handler));
}

}  // namespace engine::net
