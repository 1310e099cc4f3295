/*
 * Ties a component to the client that tracks networked objects, and runs the remote calls that
 * reach it. Waking looks up the device's client and registers a scene view with it; questions of
 * ownership, transfers and sends are forwarded to that client. Incoming calls go through Receive,
 * which finds handlers by name, checks the argument kinds and invokes them. Handlers hold their
 * targets through Ref, so the entry of a destroyed component is skipped and later erased.
 */
#include "platform/multiplayer/network_view.h"

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/log.h"
#include "platform/multiplayer/network_client.h"

namespace engine::net {

namespace {

// Kinds are compared by position and never converted: a handler taking (vector3, integer) has
// kinds {3, 0}, so a call carrying (integer, vector3) fails at the first index. Two empty lists
// match.
bool KindsMatch(const std::vector<std::size_t>& kinds, const std::vector<RpcArg>& args) {
  if (kinds.size() != args.size()) return false;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (args[i].index() != kinds[i]) return false;
  }
  return true;
}

std::string DescribeKinds(const std::vector<std::size_t>& kinds) {
  std::string out = "(";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) out += ", ";
    out += KindName(kinds[i]);
  }
  return out + ")";
}

}  // namespace

NetworkView::~NetworkView() {
  if (client_) client_->Forget(*this);
}

void NetworkView::Awake() {
  client_ = &NetworkClient::Ensure(device());
  // A view that already has an id, as one made by Instantiate does, must not be registered as a
  // scene view too.
  if (viewId_ == 0 && sceneViewId != 0) client_->RegisterSceneView(*this);
}

void NetworkView::Start() {
  if (viewId_ == 0 && sceneViewId != 0) client().RegisterSceneView(*this);
}

void NetworkView::OnDestroy() {
  // client_ is not cleared here, so the destructor may call Forget again for the same view.
  if (client_) client_->Forget(*this);
}

NetworkClient& NetworkView::client() const {
  return client_ ? *client_ : NetworkClient::Ensure(device());
}

int NetworkView::ownerActorNr() const {
  return viewId_ == 0 ? 0 : client().OwnerOf(*this);
}

Player NetworkView::owner() const {
  // Owner 0 stands for the room, so the master client is returned as the one acting for it.
  const int actor = ownerActorNr();
  return actor == 0 ? client().masterClient() : client().GetPlayer(actor);
}

bool NetworkView::isMine() const {
  return viewId_ != 0 && client().IsMine(*this);
}

bool NetworkView::TransferOwnership(int actor) {
  return client().Transfer(*this, actor);
}

void NetworkView::AddHandler(Handler handler) {
  // Registering the same name for the same target replaces the old entry and moves it to the end
  // of the running order. Entries with dead targets go at the same time.
  std::erase_if(handlers_, [&](const Handler& h) {
    return !h.target || (h.name == handler.name && h.target == handler.target);
  });
  handlers_.push_back(std::move(handler));
}

bool NetworkView::Send(std::string_view method, RpcTarget target, int actor,
                       const std::vector<RpcArg>& args) {
  return client().SendRpc(*this, method, target, actor, args);
}

void NetworkView::Receive(std::string_view method, const std::vector<RpcArg>& args, const RpcInfo& info) {
  Logger& log = *client().log_;
  bool handled = false;
  // By index, with the count taken first: a handler may register more handlers or destroy targets.
  const std::size_t count = handlers_.size();
  // The second bound is needed because AddHandler, called from a handler, can also shrink the
  // list.
  for (std::size_t i = 0; i < count && i < handlers_.size(); ++i) {
    if (handlers_[i].name != method) continue;
    Component* target = handlers_[i].target.get();
    if (target == nullptr) continue;
    // Set before the kinds are checked, so a mismatch logs its own warning and not the one for a
    // name nobody handles.
    handled = true;
    if (!KindsMatch(handlers_[i].kinds, args)) {
      log.warn("dropped call '{}' on view {} from actor {}: it takes {}, the call carries {}", method,
               viewId_, info.sender.actorNumber(), DescribeKinds(handlers_[i].kinds), DescribeArgs(args));
      continue;
    }
    const auto invoke = handlers_[i].invoke;  // a copy: the vector may grow under the call
    invoke(*target, args, info);
  }
  if (!handled) {
    log.warn("dropped call '{}' on view {} of '{}' from actor {}: nothing here handles it", method, viewId_,
             IsAlive() ? gameObject().path() : std::string("?"), info.sender.actorNumber());
  }
  std::erase_if(handlers_, [](const Handler& h) { return !h.target; });
}

}  // namespace engine::net
