// A fleet of brevanta-rooms programs sharing a Redis of the test's own, found through the directory:
// random searchers meet across services, private codes are one service's across the fleet, a killed
// service leaves the directory, and a lost Redis stops only new codes.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "protocol/codec.h"
#include "support/program.h"
#include "support/redis_program.h"
#include "transport/enet_client.h"

namespace rooms {
namespace {

using namespace protocol;
using namespace std::chrono_literals;
using nlohmann::json;
using transport::ClientHost;

constexpr const char* kApp = "brevanta";
constexpr const char* kVersion = "fleet-test";

// One player: a client host of its own, connected to the service the directory named.
struct Player {
  std::unique_ptr<ClientHost> host;
  ClientHost::ConnectionId id = 0;
  std::string service;  // the address it connected to
  bool connected = false;
  bool welcomed = false;
  std::optional<DisconnectCause> closed;
  std::deque<Message> inbox;

  void Pump() {
    host->Service(0us, [this](const ClientHost::Event& event) {
      switch (event.kind) {
        case ClientHost::EventKind::kConnected:
          connected = true;
          break;
        case ClientHost::EventKind::kClosed:
          closed = event.cause;
          break;
        case ClientHost::EventKind::kFrame: {
          auto decoded = Decode(event.frame);
          ASSERT_TRUE(decoded) << Name(decoded.error().code);
          inbox.push_back(std::move(decoded).value());
          if (std::holds_alternative<Welcome>(inbox.back())) welcomed = true;
          break;
        }
      }
    });
  }
  void Send(const Message& message) {
    const auto frame = Encode(message);
    ASSERT_TRUE(host->Send(id, ChannelFor(message), frame));
    host->Flush();
  }
  template <class T>
  const T* Last() const {
    for (auto it = inbox.rbegin(); it != inbox.rend(); ++it) {
      if (const T* t = std::get_if<T>(&*it)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::size_t Count() const {
    std::size_t n = 0;
    for (const Message& m : inbox) n += std::holds_alternative<T>(m) ? 1 : 0;
    return n;
  }
  // In a room with an opponent: it entered one that held two, or someone entered its own.
  bool Met() const {
    const RoomEntered* entered = Last<RoomEntered>();
    return entered != nullptr && (entered->actors.size() == 2 || Count<PlayerEntered>() > 0);
  }
};

bool PumpUntil(std::vector<Player*> players, const std::function<bool()>& done,
               std::chrono::milliseconds wall = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + wall;
  while (std::chrono::steady_clock::now() < deadline) {
    for (Player* player : players) player->Pump();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

class FleetTest : public ::testing::Test {
 protected:
  void StartFleet(int services) {
    ASSERT_TRUE(redis_.started()) << redis_.Log();
    for (int i = 0; i < services; ++i) {
      services_.push_back(std::make_unique<support::RoomsProgram>(std::vector<std::string>{
          "--redis", redis_.address(), "--heartbeat-ms", "100", "--heartbeat-ttl-ms", "400"}));
      ASSERT_TRUE(services_.back()->started()) << services_.back()->Log();
    }
    directory_ = std::make_unique<support::DirectoryProgram>(redis_.address());
    ASSERT_TRUE(directory_->started()) << directory_->Log();
    ASSERT_TRUE(WaitForServices(static_cast<std::size_t>(services))) << Services().dump();
  }

  json Services() {
    httplib::Client client("127.0.0.1", directory_->port());
    const auto response = client.Get("/services");
    if (!response || response->status != 200) return json();
    return json::parse(response->body, nullptr, false);
  }
  std::set<std::string> ServiceAddresses() {
    std::set<std::string> out;
    const json listing = Services();
    if (!listing.is_object()) return out;
    for (const json& service : listing["services"]) out.insert(service["address"].get<std::string>());
    return out;
  }
  std::vector<std::string> AddressList() {
    const std::set<std::string> addresses = ServiceAddresses();
    return {addresses.begin(), addresses.end()};
  }
  bool WaitForServices(std::size_t count, std::chrono::milliseconds wall = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + wall;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ServiceAddresses().size() == count) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Total peers the live services report, as the directory sees them.
  std::int64_t ReportedPeers() {
    std::int64_t peers = 0;
    const json listing = Services();
    if (!listing.is_object()) return -1;
    for (const json& service : listing["services"]) peers += service["peers"].get<std::int64_t>();
    return peers;
  }

  // The directory's answer: {status, body}.
  std::pair<int, json> Route(const std::string& purpose, const std::string& code = {}) {
    httplib::Client client("127.0.0.1", directory_->port());
    json body = {{"purpose", purpose}, {"app", kApp}, {"version", kVersion}};
    if (!code.empty()) body["code"] = code;
    const auto response = client.Post("/route", body.dump(), "application/json");
    if (!response) return {0, json()};
    return {response->status, json::parse(response->body, nullptr, false)};
  }

  // A player connected and accepted at `address`.
  std::unique_ptr<Player> ConnectTo(const std::string& address) {
    auto player = std::make_unique<Player>();
    std::string error;
    player->host = ClientHost::Create(1, error);
    EXPECT_NE(player->host, nullptr) << error;
    if (player->host == nullptr) return nullptr;
    const auto endpoint = transport::ParseEndpoint(address);
    EXPECT_TRUE(endpoint) << address;
    if (!endpoint) return nullptr;
    player->service = address;
    ClientHost::PeerTimeouts timeouts;
    timeouts.minimum = 500ms;
    timeouts.maximum = 2s;
    player->id = *player->host->Connect(*endpoint, timeouts);
    EXPECT_TRUE(PumpUntil({player.get()}, [&] { return player->connected; })) << address;
    player->Send(Connect{kApp, kVersion});
    EXPECT_TRUE(PumpUntil({player.get()}, [&] { return player->welcomed; })) << address;
    return player;
  }
  // A player sent where the directory says for `purpose`.
  std::unique_ptr<Player> Routed(const std::string& purpose, const std::string& code = {}) {
    const auto [status, body] = Route(purpose, code);
    EXPECT_EQ(status, 200) << body.dump();
    if (status != 200) return nullptr;
    return ConnectTo(body["address"].get<std::string>());
  }

  static JoinRandomRoom Search() {
    RoomOptions options;
    options.max_players = 2;
    return JoinRandomRoom{2, options};
  }
  static RoomOptions Private(std::int64_t empty_ttl_ms = 0) {
    RoomOptions options;
    options.max_players = 2;
    options.visible = false;
    options.empty_room_ttl_ms = empty_ttl_ms;
    return options;
  }

  support::RedisProgram redis_;
  std::vector<std::unique_ptr<support::RoomsProgram>> services_;
  std::unique_ptr<support::DirectoryProgram> directory_;
};

TEST_F(FleetTest, RandomSearchersSpreadOverThreeServicesAllFindOpponents) {
  StartFleet(3);
  std::vector<std::unique_ptr<Player>> players;
  // One pair after another: each pair is sent where the last pair's load leaves most room.
  for (int pair = 0; pair < 3; ++pair) {
    for (int seat = 0; seat < 2; ++seat) {
      players.push_back(Routed("random"));
      ASSERT_NE(players.back(), nullptr);
      Player& player = *players.back();
      player.Send(Search());
      ASSERT_TRUE(PumpUntil({&player}, [&] { return player.Last<RoomEntered>() != nullptr; }));
    }
    const auto expected = static_cast<std::int64_t>(players.size());
    ASSERT_TRUE(PumpUntil({}, [&] { return ReportedPeers() == expected; })) << Services().dump();
  }
  // Then a crowd searching at the same moment.
  std::vector<std::pair<int, json>> routes(10);
  {
    std::vector<std::jthread> asking;
    for (auto& route : routes) asking.emplace_back([&] { route = Route("random"); });
  }
  for (const auto& [status, body] : routes) {
    ASSERT_EQ(status, 200) << body.dump();
    players.push_back(ConnectTo(body["address"].get<std::string>()));
    ASSERT_NE(players.back(), nullptr);
  }
  for (std::size_t i = 6; i < players.size(); ++i) players[i]->Send(Search());

  std::vector<Player*> all;
  for (auto& player : players) all.push_back(player.get());
  EXPECT_TRUE(
      PumpUntil(all, [&] { return std::ranges::all_of(all, [](const Player* p) { return p->Met(); }); }));
  std::set<std::string> used;
  for (const Player* player : all) {
    EXPECT_TRUE(player->Met()) << "a player on " << player->service << " found nobody";
    used.insert(player->service);
  }
  EXPECT_EQ(used.size(), 3u) << "the first three pairs went to fewer services than the fleet has";
}

TEST_F(FleetTest, PrivateCodeIsOneServicesAcrossTheFleetAndFriendsReachIt) {
  StartFleet(3);
  const std::vector<std::string> addresses = AddressList();
  ASSERT_EQ(addresses.size(), 3u);

  // Two creators on different services draw the same code: the second is refused as a taken room,
  // whichever way it asks, and a third service's creation by that name is refused too.
  auto first = ConnectTo(addresses[0]);
  auto second = ConnectTo(addresses[1]);
  auto third = ConnectTo(addresses[2]);
  first->Send(JoinOrCreateRoom{"4321", Private()});
  ASSERT_TRUE(PumpUntil({first.get()}, [&] { return first->Last<RoomEntered>() != nullptr; }));
  EXPECT_TRUE(first->Last<RoomEntered>()->created);
  second->Send(JoinOrCreateRoom{"4321", Private()});
  third->Send(CreateRoom{"4321", Private()});
  ASSERT_TRUE(PumpUntil({second.get(), third.get()}, [&] {
    return second->Last<JoinFailed>() != nullptr && third->Last<JoinFailed>() != nullptr;
  }));
  EXPECT_EQ(second->Last<JoinFailed>()->code, JoinError::kRoomClosed);
  EXPECT_EQ(third->Last<JoinFailed>()->code, JoinError::kNameExists);

  // Two creators claiming one fresh code at the same moment: exactly one holds it.
  second->Send(JoinOrCreateRoom{"5555", Private()});
  third->Send(JoinOrCreateRoom{"5555", Private()});
  const auto answered = [](const Player& p) {
    return p.Last<RoomEntered>() != nullptr || p.Count<JoinFailed>() == 2;
  };
  ASSERT_TRUE(PumpUntil({second.get(), third.get()}, [&] { return answered(*second) && answered(*third); }));
  EXPECT_NE(second->Last<RoomEntered>() != nullptr, third->Last<RoomEntered>() != nullptr);

  // A friend asks the directory for the code and reaches the creator's service, wherever that is.
  auto friend_of_first = Routed("join", "4321");
  ASSERT_NE(friend_of_first, nullptr);
  EXPECT_EQ(friend_of_first->service, addresses[0]);
  friend_of_first->Send(JoinRoom{"4321"});
  ASSERT_TRUE(PumpUntil({first.get(), friend_of_first.get()},
                        [&] { return first->Met() && friend_of_first->Met(); }));

  // A code nobody holds still gets a service (the answer tells nothing), where the join fails.
  auto guesser = Routed("join", "9876");
  ASSERT_NE(guesser, nullptr);
  guesser->Send(JoinRoom{"9876"});
  ASSERT_TRUE(PumpUntil({guesser.get()}, [&] { return guesser->Last<JoinFailed>() != nullptr; }));
  EXPECT_EQ(guesser->Last<JoinFailed>()->code, JoinError::kRoomNotFound);

  // Once its room is gone the code is free for any service.
  first->Send(LeaveRoom{});
  friend_of_first->Send(LeaveRoom{});
  ASSERT_TRUE(PumpUntil({first.get(), friend_of_first.get()}, [&] {
    return first->Count<LeftRoom>() > 0 && friend_of_first->Count<LeftRoom>() > 0;
  }));
  auto later = ConnectTo(addresses[2]);
  bool made = false;
  // The release travels to Redis after the room is gone here; a few tries cover that moment.
  for (int attempt = 0; attempt < 5 && !made; ++attempt) {
    later->inbox.clear();
    later->Send(JoinOrCreateRoom{"4321", Private()});
    PumpUntil({later.get()},
              [&] { return later->Last<RoomEntered>() != nullptr || later->Last<JoinFailed>() != nullptr; });
    made = later->Last<RoomEntered>() != nullptr;
    if (!made) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(made) << "the code stayed held after its room was gone";
}

TEST_F(FleetTest, KilledServiceLeavesTheDirectoryAndFreesItsCodes) {
  StartFleet(3);
  const std::string dead = services_[0]->address();
  auto creator = ConnectTo(dead);
  creator->Send(JoinOrCreateRoom{"2468", Private(120000)});
  ASSERT_TRUE(PumpUntil({creator.get()}, [&] { return creator->Last<RoomEntered>() != nullptr; }));
  auto friend_player = Routed("join", "2468");
  ASSERT_NE(friend_player, nullptr);
  friend_player->Send(JoinRoom{"2468"});
  ASSERT_TRUE(PumpUntil({creator.get(), friend_player.get()}, [&] { return friend_player->Met(); }));

  // The service of that match dies without a word.
  const auto killed_at = std::chrono::steady_clock::now();
  services_[0]->program().Stop(SIGKILL);
  ASSERT_TRUE(WaitForServices(2, 3s));
  const auto gone_after = std::chrono::steady_clock::now() - killed_at;
  // Its registration lives 400 ms past its last heartbeat; the listing is polled every 20 ms.
  EXPECT_LT(gone_after, 1500ms);
  EXPECT_FALSE(ServiceAddresses().contains(dead));

  // Its players lose their connection, which the game answers with its disconnect handling.
  EXPECT_TRUE(PumpUntil(
      {creator.get(), friend_player.get()},
      [&] { return creator->closed.has_value() && friend_player->closed.has_value(); }, 5s));

  // New matches go to the others, and its code is free.
  for (int i = 0; i < 6; ++i) {
    const auto [status, body] = Route(i % 2 == 0 ? "random" : "create");
    ASSERT_EQ(status, 200) << body.dump();
    EXPECT_NE(body["address"].get<std::string>(), dead);
  }
  auto next = ConnectTo(services_[1]->address());
  next->Send(JoinOrCreateRoom{"2468", Private()});
  ASSERT_TRUE(PumpUntil({next.get()}, [&] {
    return next->Last<RoomEntered>() != nullptr || next->Last<JoinFailed>() != nullptr;
  }));
  EXPECT_NE(next->Last<RoomEntered>(), nullptr) << "the dead service's code is still held";
}

TEST_F(FleetTest, WithoutRedisNewCodesFailClearlyWhileMatchesPlayOn) {
  StartFleet(2);
  const std::vector<std::string> addresses = AddressList();
  // A match in play on one service, and a private room waiting on the other.
  auto home = ConnectTo(addresses[0]);
  auto away = ConnectTo(addresses[0]);
  home->Send(Search());
  ASSERT_TRUE(PumpUntil({home.get()}, [&] { return home->Last<RoomEntered>() != nullptr; }));
  away->Send(Search());
  ASSERT_TRUE(PumpUntil({home.get(), away.get()}, [&] { return home->Met() && away->Met(); }));
  auto creator = ConnectTo(addresses[1]);
  creator->Send(JoinOrCreateRoom{"1357", Private(120000)});
  ASSERT_TRUE(PumpUntil({creator.get()}, [&] { return creator->Last<RoomEntered>() != nullptr; }));

  const auto calls_arrive = [&] {
    const std::size_t before = away->Count<RelayedCall>();
    home->Send(RemoteCall{1, "MoveStriker", Target::kOthers, 0, {Value{std::int64_t{3}}}});
    return PumpUntil(
        {home.get(), away.get()}, [&] { return away->Count<RelayedCall>() > before; }, 3s);
  };
  ASSERT_TRUE(calls_arrive());

  redis_.Kill();
  auto newcomer = ConnectTo(addresses[0]);
  newcomer->Send(JoinOrCreateRoom{"8642", Private()});
  ASSERT_TRUE(PumpUntil(
      {newcomer.get(), home.get(), away.get()}, [&] { return newcomer->Last<JoinFailed>() != nullptr; }, 5s));
  EXPECT_EQ(newcomer->Last<JoinFailed>()->code, JoinError::kUnavailable);
  EXPECT_EQ(newcomer->Last<RoomEntered>(), nullptr);
  // The match goes on, turn after turn, and nobody is disconnected.
  for (int turn = 0; turn < 3; ++turn) EXPECT_TRUE(calls_arrive()) << "turn " << turn;
  EXPECT_FALSE(home->closed || away->closed || creator->closed);

  // Redis comes back empty: the services register again, the waiting code is found again, and new
  // codes are made again.
  ASSERT_TRUE(redis_.Restart()) << redis_.Log();
  ASSERT_TRUE(WaitForServices(2, 5s)) << Services().dump();
  const auto [status, body] = Route("join", "1357");
  ASSERT_EQ(status, 200) << body.dump();
  EXPECT_EQ(body["address"].get<std::string>(), addresses[1]);
  newcomer->inbox.clear();
  newcomer->Send(JoinOrCreateRoom{"8642", Private()});
  ASSERT_TRUE(PumpUntil({newcomer.get()},
                        [&] { return newcomer->Last<RoomEntered>() || newcomer->Last<JoinFailed>(); }));
  EXPECT_NE(newcomer->Last<RoomEntered>(), nullptr);
  EXPECT_TRUE(calls_arrive());
}

}  // namespace
}  // namespace rooms
