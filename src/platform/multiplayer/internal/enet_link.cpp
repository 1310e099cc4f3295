// The one file of the client that speaks to ENet's client host.
#include "platform/multiplayer/enet_link.h"

#include <deque>
#include <string>

#include "platform/log.h"
#include "transport/endpoint.h"
#include "transport/enet_client.h"

namespace engine::net {

namespace {

using Micros = std::chrono::microseconds;

// Adapts a transport host to the Link interface: Connect opens the host and one connection, and
// Poll turns the host's callbacks into queued events. Sending needs both host_ and connection_.
// After the other side closes, host_ remains but connection_ is empty, so Send returns false while
// events already queued can still be read.
class EnetLink final : public Link {
 public:
  explicit EnetLink(LinkRequest request) : request_(std::move(request)) {}
  ~EnetLink() override { Close(); }

  bool Connect() override {
    const std::optional<rooms::transport::Endpoint> endpoint =
        rooms::transport::ParseEndpoint(request_.serverAddress);
    if (!endpoint) {
      if (request_.log)
        request_.log->error("the room server address '{}' is not HOST:PORT", request_.serverAddress);
      return false;
    }
    std::string error;
    host_ = rooms::transport::ClientHost::Create(1, error);
    if (!host_) {
      if (request_.log) request_.log->error("cannot open an ENet client: {}", error);
      return false;
    }
    const EnetPeerTimeouts& t = request_.enetTimeouts;
    connection_ = host_->Connect(
        *endpoint, rooms::transport::ClientHost::PeerTimeouts{t.limit, std::chrono::milliseconds(t.minimumMs),
                                                              std::chrono::milliseconds(t.maximumMs)});
    if (!connection_) {
      if (request_.log) request_.log->error("cannot resolve the room server '{}'", endpoint->host);
      // Dropped so that Poll and Send see a link that was never opened.
      host_.reset();
      return false;
    }
    return true;
  }

  bool Send(rooms::protocol::Channel channel, std::span<const std::uint8_t> frame) override {
    return host_ && connection_ && host_->Send(*connection_, channel, frame);
  }

  std::optional<Event> Poll() override {
    // One service pass can queue several events; they are handed out one per call, in order,
    // before the host is serviced again.
    if (events_.empty() && host_) {
      host_->Service(Micros::zero(), [this](const rooms::transport::ClientHost::Event& event) {
        // Skips events of another connection and whatever still arrives after this one has closed.
        if (!connection_ || event.connection != *connection_) return;
        Event copy;
        copy.channel = event.channel;
        copy.cause = event.cause;
        switch (event.kind) {
          case rooms::transport::ClientHost::EventKind::kConnected:
            copy.kind = EventKind::kConnected;
            break;
          case rooms::transport::ClientHost::EventKind::kFrame:
            copy.kind = EventKind::kFrame;
            copy.frame.assign(event.frame.begin(), event.frame.end());  // the span dies with the callback
            break;
          case rooms::transport::ClientHost::EventKind::kClosed:
            copy.kind = EventKind::kClosed;
            // Send fails from here on, while this event and those queued before it can still be
            // polled.
            connection_.reset();
            break;
        }
        events_.push_back(std::move(copy));
      });
    }
    if (events_.empty()) return std::nullopt;
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

  void Flush() override {
    if (host_) host_->Flush();
  }

  void Close() override {
    if (host_ && connection_) {
      host_->Disconnect(*connection_);
      host_->Flush();  // the disconnect leaves now; the host may be gone before the next service
    }
    connection_.reset();
    // Events not yet polled are discarded, so a caller that closes the link gets no kClosed event
    // for it.
    events_.clear();
  }

  Micros Now() const override {
    // Counted from the steady clock's own arbitrary epoch: usable for differences, not as a time
    // of day.
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
  }

 private:
  LinkRequest request_;
  std::unique_ptr<rooms::transport::ClientHost> host_;
  std::optional<rooms::transport::ClientHost::ConnectionId> connection_;
  std::deque<Event> events_;
};

}  // namespace

// Copies the request into the link, which still reads it when Connect runs later.
LinkFactory EnetLinkFactory() {
  return
      [](const LinkRequest& request) -> std::unique_ptr<Link> { return std::make_unique<EnetLink>(request); };
}

}  // namespace engine::net
