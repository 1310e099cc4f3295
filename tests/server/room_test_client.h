// A minimal protocol client over the in-memory transport, and a fixture that owns the hub and its time.
// Tests speak the real protocol through real frames; nothing here reaches into the service.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "rooms/memory_transport.h"

namespace rooms::testing {

class RoomTestClient {
 public:
  explicit RoomTestClient(std::unique_ptr<memory::Connection> connection)
      : connection_(std::move(connection)) {}

  memory::Connection& connection() { return *connection_; }
  bool connected() const { return connection_->state() == memory::Connection::State::kConnected; }
  bool closed() const { return connection_->state() == memory::Connection::State::kClosed; }
  std::optional<protocol::DisconnectCause> close_cause() const { return close_cause_; }

  void Send(const protocol::Message& message) {
    const std::vector<std::uint8_t> frame = protocol::Encode(message);
    connection_->Send(protocol::ChannelFor(message), frame);
  }

  // Pings every two seconds once welcomed, as the game's client does, so that a client a test leaves
  // waiting is not closed for idling; its answers are not kept. Off: the client falls silent.
  bool keep_alive = true;
  static constexpr std::int64_t kKeepAliveTime = -424242;
  void KeepAlive(Micros now);
  void SendRaw(std::span<const std::uint8_t> frame,
               protocol::Channel channel = protocol::Channel::kReliable) {
    connection_->Send(channel, frame);
  }

  // Moves arrived frames into the message list.
  void Pump();

  const std::deque<protocol::Message>& messages() const { return messages_; }
  void Clear() { messages_.clear(); }

  template <class T>
  std::vector<T> All() const {
    std::vector<T> out;
    for (const auto& m : messages_) {
      if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
    }
    return out;
  }
  template <class T>
  std::optional<T> Last() const {
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
      if (const T* t = std::get_if<T>(&*it)) return *t;
    }
    return std::nullopt;
  }
  // Removes and returns the first message of type T; fails the test when there is none.
  template <class T>
  T Take() {
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
      if (const T* t = std::get_if<T>(&*it)) {
        T out = *t;
        messages_.erase(it);
        return out;
      }
    }
    ADD_FAILURE() << "no " << protocol::Name(T::kType) << " received";
    return T{};
  }

  // Filled from RoomEntered, for tests that act as the entered actor.
  std::int32_t actor = 0;
  std::string room;
  std::string rejoin_token;

 private:
  std::unique_ptr<memory::Connection> connection_;
  std::deque<protocol::Message> messages_;
  bool welcomed_ = false;
  Micros next_keep_alive_{0};
  std::optional<protocol::DisconnectCause> close_cause_;
};

// Helpers are public so table rows (lambdas) can call them.
class RoomFixture : public ::testing::Test {
 public:
  explicit RoomFixture(Settings settings = {}, memory::HubSettings hub = {})
      : settings_(std::move(settings)), hub_settings_(hub) {
    Reset();
  }

  // A fresh server at time zero, with no clients.
  void Reset() {
    clients_.clear();
    hub_ = std::make_unique<memory::Hub>(settings_, hub_settings_);
    now_ = Micros{0};
  }
  memory::Hub& hub() { return *hub_; }

  // Advances the hub by `dt` and lets every client read what arrived.
  void Step(Micros dt = std::chrono::milliseconds(1));
  void StepFor(Micros total, Micros dt = std::chrono::milliseconds(10));

  // Opens a connection and says Connect; the client is ready for room operations when this returns.
  RoomTestClient& AddClient(const std::string& nick = "", const std::string& app_version = "1.5");
  // The same from a given source address (several clients behind one, for the per-address limits).
  RoomTestClient& AddClientFrom(const std::string& address, const std::string& nick = "");
  // Creates or joins a room through `request` and expects to be in it.
  void Enter(RoomTestClient& client, const protocol::Message& request);

  static protocol::RoomOptions PrivateOptions() {
    protocol::RoomOptions options;
    options.max_players = 2;
    options.visible = false;
    options.empty_room_ttl_ms = 120000;
    return options;
  }

  RoomTestClient& Add(const memory::LinkSettings& link, const std::string& nick,
                      const std::string& app_version);

  Settings settings_;
  memory::HubSettings hub_settings_;
  std::unique_ptr<memory::Hub> hub_;
  Micros now_{0};
  std::vector<std::unique_ptr<RoomTestClient>> clients_;
};

}  // namespace rooms::testing
