/*
 * Runs a hub and its test clients in lockstep on one manual clock: each step advances the hub,
 * then lets every client drain its pending events and send a keep-alive if one is due. Decoded
 * messages collect in the client's list for tests to query. Waiting for a reply therefore means
 * stepping until it shows up there, with a cap on steps so that a missing reply fails the test
 * instead of hanging it.
 */
#include "room_test_client.h"

namespace rooms::testing {

void RoomTestClient::Pump() {
  while (auto event = connection_->Poll()) {
    switch (event->kind) {
      case memory::Connection::EventKind::kConnected:
        break;
      case memory::Connection::EventKind::kClosed:
        close_cause_ = event->cause;
        break;
      case memory::Connection::EventKind::kFrame: {
        // The server must only ever send what its own decoder accepts.
        protocol::Limits limits;
        auto decoded = protocol::Decode(event->frame, limits);
        ASSERT_TRUE(decoded) << "server sent an undecodable frame: " << protocol::Name(decoded.error().code);
        if (std::holds_alternative<protocol::Welcome>(decoded.value())) welcomed_ = true;
        // Answers to the client's own keep-alives stay out of the message list, so a test's Ping
        // must carry a different time to see its Pong.
        if (const auto* pong = std::get_if<protocol::Pong>(&decoded.value());
            pong != nullptr && pong->client_time == kKeepAliveTime) {
          break;
        }
        if (const auto* entered = std::get_if<protocol::RoomEntered>(&decoded.value())) {
          actor = entered->actor;
          room = entered->room.name;
          rejoin_token = entered->rejoin_token;
        }
        messages_.push_back(std::move(decoded).value());
        break;
      }
    }
  }
}

void RoomTestClient::KeepAlive(Micros now) {
  if (!keep_alive || !welcomed_ || !connected() || now < next_keep_alive_) return;
  Send(protocol::Ping{kKeepAliveTime});
  // Counted from now, so one long step sends a single ping rather than catching up.
  next_keep_alive_ = now + std::chrono::seconds(2);
}

void RoomFixture::Step(Micros dt) {
  now_ += dt;
  hub_->Advance(now_);
  for (auto& client : clients_) {
    client->Pump();
    client->KeepAlive(now_);
  }
}

void RoomFixture::StepFor(Micros total, Micros dt) {
  // Rounds up to whole steps: 25 ms in steps of 10 ms advances 30 ms.
  for (Micros elapsed{0}; elapsed < total; elapsed += dt) Step(dt);
}

RoomTestClient& RoomFixture::AddClient(const std::string& nick, const std::string& app_version) {
  return Add(hub_settings_.link, nick, app_version);
}

RoomTestClient& RoomFixture::AddClientFrom(const std::string& address, const std::string& nick) {
  memory::LinkSettings link = hub_settings_.link;
  link.address = address;
  return Add(link, nick, "1.5");
}

RoomTestClient& RoomFixture::Add(const memory::LinkSettings& link, const std::string& nick,
                                 const std::string& app_version) {
  // Held by pointer, so references handed to tests survive the vector growing.
  clients_.push_back(std::make_unique<RoomTestClient>(hub_->Open(link)));
  RoomTestClient& client = *clients_.back();
  // Whatever the link's latency: a bounded wait, one millisecond at a time.
  for (int i = 0; i < 10000 && !client.connected() && !client.closed(); ++i) Step();
  EXPECT_TRUE(client.connected());
  client.Send(protocol::Connect{"brevanta", app_version});
  if (!nick.empty()) client.Send(protocol::SetNickName{nick});
  for (int i = 0; i < 10000 && !client.Last<protocol::Welcome>(); ++i) Step();
  client.Take<protocol::Welcome>();
  return client;
}

void RoomFixture::Enter(RoomTestClient& client, const protocol::Message& request) {
  // Compares counts because a client that was in a room earlier may still hold an old RoomEntered,
  // which must not pass for the new answer.
  const std::size_t entered_before = client.All<protocol::RoomEntered>().size();
  const std::size_t failed_before = client.All<protocol::JoinFailed>().size();
  client.Send(request);
  const auto answered = [&] {
    return client.All<protocol::RoomEntered>().size() > entered_before ||
           client.All<protocol::JoinFailed>().size() > failed_before;
  };
  for (int i = 0; i < 10000 && !answered(); ++i) Step();
  ASSERT_GT(client.All<protocol::RoomEntered>().size(), entered_before) << "did not enter a room";
}

}  // namespace rooms::testing
