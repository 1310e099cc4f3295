/*
 * Adapts one connection of the in-memory hub to the Link interface. Connect opens it and shows it
 * to the opened callback, Send and Poll pass frames and events through it, and Close lets it go.
 * Without a connection Send returns false and Poll returns nothing.
 */
#include "app/memory_link.h"

namespace engine::net {

MemoryLink::MemoryLink(rooms::memory::Hub& hub, rooms::memory::LinkSettings settings, OpenedCallback opened)
    : hub_(hub), settings_(settings), opened_(std::move(opened)) {}

MemoryLink::~MemoryLink() {
  Close();
}

bool MemoryLink::Connect() {
  connection_ = std::shared_ptr<rooms::memory::Connection>(hub_.Open(settings_));
  if (opened_) opened_(connection_);
  return true;
}

bool MemoryLink::Send(rooms::protocol::Channel channel, std::span<const std::uint8_t> frame) {
  return connection_ && connection_->Send(channel, frame);
}

// Hands over at most one event per call, translated field by field into the Link's own type; the
// frame bytes are moved, not copied.
std::optional<Link::Event> MemoryLink::Poll() {
  if (!connection_) return std::nullopt;
  std::optional<rooms::memory::Connection::Event> event = connection_->Poll();
  if (!event) return std::nullopt;
  Event out;
  out.channel = event->channel;
  out.cause = event->cause;
  switch (event->kind) {
    case rooms::memory::Connection::EventKind::kConnected:
      out.kind = EventKind::kConnected;
      break;
    case rooms::memory::Connection::EventKind::kFrame:
      out.kind = EventKind::kFrame;
      out.frame = std::move(event->frame);
      break;
    case rooms::memory::Connection::EventKind::kClosed:
      out.kind = EventKind::kClosed;
      break;
  }
  return out;
}

void MemoryLink::Close() {
  if (connection_) connection_->Close();
  // Makes a second Close, such as the destructor's after an explicit one, do nothing.
  connection_.reset();
}

std::chrono::microseconds MemoryLink::Now() const {
  return hub_.now();
}

LinkFactory MemoryLinkFactory(rooms::memory::Hub& hub, std::function<rooms::memory::LinkSettings()> settings,
                              MemoryLink::OpenedCallback opened) {
  return [&hub, settings = std::move(settings),
          opened = std::move(opened)](const LinkRequest& request) -> std::unique_ptr<Link> {
    // Asked for at each request, so later links can get other settings; an empty function gives
    // the defaults.
    rooms::memory::LinkSettings link = settings ? settings() : rooms::memory::LinkSettings{};
    link.timeout = request.disconnectTimeout;
    return std::make_unique<MemoryLink>(hub, link, opened);
  };
}

}  // namespace engine::net
