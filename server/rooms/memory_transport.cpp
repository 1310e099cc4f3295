/*
 * Simulates a network between clients and one rooms::Service with a single queue of timed items.
 * Frames and connection changes from either end become items with a due time; Advance takes them
 * out in time order, moves the manual clock along, and hands each to the service or to the
 * client's inbox, which Poll empties. A Link is shared by the client's Connection and the hub, and
 * leaves the hub's map once both ends are done with it. Nothing here locks, so a hub and its
 * connections belong on one thread.
 */
#include "rooms/memory_transport.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <map>
#include <queue>
#include <random>
#include <tuple>
#include <unordered_map>

#include "protocol/codec.h"

namespace rooms::memory {

using protocol::Channel;
using protocol::DisconnectCause;

namespace internal {

// One direction of a link keeps its own ordering state.
struct Direction {
  Micros last_ordered_due{0};  // reliable frames and control events never overtake each other
  std::uint64_t unreliable_sent = 0;
  std::uint64_t unreliable_delivered = 0;  // highest sequence delivered; older ones are dropped
};

// The two ends close separately: state is the client's view and server_done the service's, and
// they differ while a close is in flight.
struct Link {
  PeerId peer = 0;
  LinkSettings settings;
  Connection::State state = Connection::State::kConnecting;
  std::deque<Connection::Event> inbox;
  bool cut = false;
  bool server_done = false;  // the service no longer knows this peer
  Direction to_server;
  Direction to_client;
};

class HubCore final : public Outbox {
 public:
  // Names and tokens follow the hub's seed too, so a whole run repeats exactly.
  HubCore(Settings settings, HubSettings hub)
      : hub_(hub), random_(hub.seed), service_(clock_, *this, Seeded(std::move(settings), hub.seed)) {}

  // The link stays kConnecting until kOpen has reached the service and kConnectAck has come back.
  // With 50 ms latency and no jitter, an open at 0 reaches the service at 50 and connects the
  // client at 100.
  std::shared_ptr<Link> Open(const LinkSettings& settings) {
    auto link = std::make_shared<Link>();
    link->peer = next_peer_++;
    link->settings = settings;
    links_.emplace(link->peer, link);
    Enqueue(*link, Item::kOpen, Ordered(link->to_server, *link));
    return link;
  }

  bool Send(Link& link, Channel channel, std::span<const std::uint8_t> frame) {
    if (link.state != Connection::State::kConnected) return false;
    if (link.cut) return true;  // it left the device; the network swallowed it
    EnqueueFrame(link, link.to_server, Item::kToServer, channel, {frame.begin(), frame.end()});
    return true;
  }

  void Close(Link& link) {
    if (link.state == Connection::State::kClosed) return;
    link.state = Connection::State::kClosed;
    // After its own Close a client polls nothing more, not even a kClosed event: waiting events go
    // here, and Deliver adds none to a closed link.
    link.inbox.clear();
    // Ordered keeps the leave behind reliable frames already sent, so the service gets those
    // first. On a cut link the queued kServerTimeout tells the service instead.
    if (!link.cut) Enqueue(link, Item::kClientClose, Ordered(link.to_server, link));
  }

  void Cut(Link& link) {
    if (link.cut || link.state == Connection::State::kClosed) return;
    link.cut = true;
    // Both ends notice at the same moment. Frames in flight need not be taken out of the queue, as
    // Deliver drops them once cut is set.
    const Micros noticed = clock_.Now() + link.settings.timeout;
    Enqueue(link, Item::kServerTimeout, noticed);
    Enqueue(link, Item::kClientTimeout, noticed);
  }

  void Advance(Micros now) {
    assert(now >= clock_.Now() && "time never runs backwards");
    // What the service sends from its final Tick may itself be due by `now` (zero latency), so repeat
    // until nothing due is left.
    do {
      while (!queue_.empty() && queue_.top().due <= now) {
        // Copied and popped before delivery, since the service's answers push onto the same queue
        // and may change its top.
        Item item = queue_.top();
        queue_.pop();
        if (item.due > clock_.Now()) clock_.Set(item.due);
        // Time rules run at the item's own due time before it is handed over, so a frame meets a
        // service that is already up to date with the clock.
        service_.Tick();
        Deliver(item);
      }
      clock_.Set(now);
      service_.Tick();
    } while (!queue_.empty() && queue_.top().due <= now);
  }

  Micros now() const { return clock_.Now(); }
  Service& service() { return service_; }
  const HubSettings& hub_settings() const { return hub_; }

  // Outbox: called by the service, only ever from inside Deliver or Tick.
  void Send(PeerId peer, const protocol::Message& message) override {
    Link* link = Find(peer);
    if (link == nullptr || link->server_done) return;
    std::vector<std::uint8_t> frame;
    protocol::EncodeTo(message, frame);
    EnqueueFrame(*link, link->to_client, Item::kToClient, protocol::ChannelFor(message), std::move(frame));
  }

  void Close(PeerId peer, DisconnectCause cause) override {
    Link* link = Find(peer);
    if (link == nullptr || link->server_done) return;
    // Set at once, while the client learns of the close only when the item arrives. From here on
    // Deliver passes on nothing more from this peer, and the service gets no OnPeerDisconnected
    // for a close it made itself.
    link->server_done = true;
    Enqueue(*link, Item::kServerClose, Ordered(link->to_client, *link), Channel::kReliable, {}, 0, cause);
  }

 private:
  struct Item {
    enum Kind : std::uint8_t {
      kOpen,
      kToServer,
      kClientClose,
      kServerTimeout,
      kConnectAck,
      kToClient,
      kServerClose,
      kClientTimeout
    };
    Micros due;
    std::uint64_t order;  // ties at the same time go in the order things happened
    Kind kind;
    PeerId peer;
    Channel channel = Channel::kReliable;
    std::vector<std::uint8_t> frame;
    std::uint64_t unreliable_sequence = 0;
    DisconnectCause cause = DisconnectCause::kNone;

    bool operator>(const Item& other) const {
      return std::tie(due, order) > std::tie(other.due, other.order);
    }
  };

  // A seed the caller has put in the settings wins; the hub's is only the fallback.
  static Settings Seeded(Settings settings, std::uint64_t seed) {
    if (!settings.deterministic_seed) settings.deterministic_seed = seed;
    return settings;
  }

  Link* Find(PeerId peer) {
    const auto it = links_.find(peer);
    return it == links_.end() ? nullptr : it->second.get();
  }

  Micros Delay(const Link& link) {
    Micros delay = link.settings.latency;
    if (link.settings.jitter > Micros::zero()) {
      // The + 1 makes the upper bound reachable: a jitter of 5 us gives random_() % 6, so 0 to 5.
      // With zero jitter nothing is drawn.
      delay += Micros(
          static_cast<Micros::rep>(random_() % static_cast<std::uint64_t>(link.settings.jitter.count() + 1)));
    }
    return delay;
  }

  // Reliable traffic keeps its order whatever the jitter: it waits behind what was sent before it.
  Micros Ordered(Direction& direction, const Link& link) {
    // Say one item is sent at 0 ms with a delay of 80, and the next at 10 ms with a delay of 50.
    // The second would be due at 60 but is held to 80, and Item::order then puts it after the
    // first.
    const Micros due = std::max(clock_.Now() + Delay(link), direction.last_ordered_due);
    direction.last_ordered_due = due;
    return due;
  }

  void EnqueueFrame(Link& link, Direction& direction, Item::Kind kind, Channel channel,
                    std::vector<std::uint8_t> frame) {
    if (channel == Channel::kReliable) {
      Enqueue(link, kind, Ordered(direction, link), channel, std::move(frame));
      return;
    }
    // Drawn even when the loss rate is zero, so changing it does not shift every later draw.
    const double draw = static_cast<double>(random_() >> 11) * 0x1.0p-53;
    // draw is 53 random bits scaled into [0, 1), so a rate of 0 drops nothing and a rate of 1
    // drops every unreliable frame.
    if (draw < link.settings.unreliable_loss) return;
    // Not passed through Ordered, so jitter can let a later frame overtake. The sequence number
    // shows it on arrival: if 2 comes before 1, Fresh refuses 1. Lost frames take no number.
    Enqueue(link, kind, clock_.Now() + Delay(link), channel, std::move(frame), ++direction.unreliable_sent);
  }

  void Enqueue(const Link& link, Item::Kind kind, Micros due, Channel channel = Channel::kReliable,
               std::vector<std::uint8_t> frame = {}, std::uint64_t unreliable_sequence = 0,
               DisconnectCause cause = DisconnectCause::kNone) {
    queue_.push(
        Item{due, next_order_++, kind, link.peer, channel, std::move(frame), unreliable_sequence, cause});
  }

  // Sequenced delivery: an unreliable frame older than one already delivered is dropped.
  static bool Fresh(Direction& direction, const Item& item) {
    if (item.channel == Channel::kReliable) return true;
    if (item.unreliable_sequence <= direction.unreliable_delivered) return false;
    direction.unreliable_delivered = item.unreliable_sequence;
    return true;
  }

  void Deliver(const Item& item) {
    const auto it = links_.find(item.peer);
    if (it == links_.end()) return;
    // Holds the link through this call, as the erase at the end drops the map's reference while
    // link->peer is its key.
    const std::shared_ptr<Link> link = it->second;
    switch (item.kind) {
      case Item::kOpen:
        if (link->cut || link->state == Connection::State::kClosed) break;
        // Accepted first, like an ENet host: a service that refuses the peer then closes it with a cause.
        Enqueue(*link, Item::kConnectAck, Ordered(link->to_client, *link));
        // With no address set, peer 7 appears as memory/7, so two such connections never share an
        // address.
        service_.OnPeerConnected(link->peer, link->settings.address.empty()
                                                 ? "memory/" + std::to_string(link->peer)
                                                 : link->settings.address);
        break;
      case Item::kToServer:
        // The client's state is not looked at, so frames sent before its Close still count. An
        // unreliable one that jitter brings in after kClientClose is stopped by server_done.
        if (link->cut || link->server_done || !Fresh(link->to_server, item)) break;
        service_.OnFrame(link->peer, item.frame);
        break;
      case Item::kClientClose:
      case Item::kServerTimeout:
        // Whichever of a close and a timeout comes first reports the peer gone; the flag keeps the
        // service from hearing it twice.
        if (link->server_done) break;
        link->server_done = true;
        service_.OnPeerDisconnected(link->peer);
        break;
      case Item::kConnectAck:
        // A client that closed while the ack was on its way must not become connected again.
        if (link->cut || link->state == Connection::State::kClosed) break;
        link->state = Connection::State::kConnected;
        link->inbox.push_back(
            Connection::Event{Connection::EventKind::kConnected, Channel::kReliable, {}, {}});
        break;
      case Item::kToClient:
        if (link->cut || link->state == Connection::State::kClosed || !Fresh(link->to_client, item)) break;
        link->inbox.push_back(Connection::Event{Connection::EventKind::kFrame, item.channel, item.frame, {}});
        break;
      case Item::kServerClose:
      case Item::kClientTimeout:
        // A cut link loses the service's close like any other traffic, so the client waits for its
        // own timeout and gets kTimeout rather than the service's cause.
        if ((link->cut && item.kind == Item::kServerClose) || link->state == Connection::State::kClosed)
          break;
        link->state = Connection::State::kClosed;
        link->inbox.push_back(
            Connection::Event{Connection::EventKind::kClosed,
                              Channel::kReliable,
                              {},
                              item.kind == Item::kServerClose ? item.cause : DisconnectCause::kTimeout});
        break;
    }
    // One end finishing is not enough, since the other may still have a close to receive. Items
    // that come due after the erase find no link and are ignored.
    if (link->server_done && link->state == Connection::State::kClosed) links_.erase(link->peer);
  }

  HubSettings hub_;
  // One generator for the whole hub: the same seed and the same calls give the same deliveries.
  std::mt19937_64 random_;
  ManualClock clock_;
  // Declared after clock_, which its constructor takes. links_ and queue_ are built later and
  // destroyed earlier, so the service must not use the Outbox from its constructor or destructor.
  Service service_;
  std::unordered_map<PeerId, std::shared_ptr<Link>> links_;
  // std::greater puts the earliest item on top; the default comparison would put the latest there.
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue_;
  PeerId next_peer_ = 1;
  std::uint64_t next_order_ = 0;
};

}  // namespace internal

// ---------------------------------------------------------------------------------------------------

Connection::Connection(std::weak_ptr<internal::HubCore> core, std::shared_ptr<internal::Link> link)
    : core_(std::move(core)), link_(std::move(link)) {}

Connection::~Connection() {
  Close();
}

Connection::State Connection::state() const {
  return link_->state;
}
PeerId Connection::peer() const {
  return link_->peer;
}

bool Connection::Send(protocol::Channel channel, std::span<const std::uint8_t> frame) {
  const auto core = core_.lock();
  return core != nullptr && core->Send(*link_, channel, frame);
}

// Reads the shared link directly, so events already delivered can be polled even after the hub is
// gone.
std::optional<Connection::Event> Connection::Poll() {
  if (link_->inbox.empty()) return std::nullopt;
  Event event = std::move(link_->inbox.front());
  link_->inbox.pop_front();
  return event;
}

void Connection::Close() {
  // The connection holds only a weak reference to the hub. Once the hub is destroyed there is no
  // service to tell, so only the local state changes.
  if (const auto core = core_.lock()) {
    core->Close(*link_);
  } else {
    link_->state = State::kClosed;
  }
}

void Connection::CutLink() {
  if (const auto core = core_.lock()) core->Cut(*link_);
}

Hub::Hub(Settings service_settings, HubSettings hub_settings)
    : core_(std::make_shared<internal::HubCore>(std::move(service_settings), hub_settings)) {}

Hub::~Hub() = default;

std::unique_ptr<Connection> Hub::Open() {
  return Open(core_->hub_settings().link);
}

std::unique_ptr<Connection> Hub::Open(const LinkSettings& link) {
  // The constructor is private, which std::make_unique cannot reach; Hub may call it as a friend.
  return std::unique_ptr<Connection>(new Connection(core_, core_->Open(link)));
}

void Hub::Advance(Micros now) {
  core_->Advance(now);
}
Micros Hub::now() const {
  return core_->now();
}
Service& Hub::service() {
  return core_->service();
}
const Service& Hub::service() const {
  return core_->service();
}

}  // namespace rooms::memory
