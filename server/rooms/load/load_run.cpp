/*
 * Plays both clients of many two-player rooms and measures what the server relays between them.
 * RunLoad deals the rooms out to worker threads, waits until the clients are ready or the setup
 * time ends, and publishes one start and stop time through shared atomics. Each worker loops over
 * opening connections, sending what its timers say is due and handling events. Its clients,
 * counters and samples belong to its thread until that is joined. Both clients of a room live in
 * one worker, so either can read the other's send history without a lock.
 */
#include "rooms/load/load_run.h"

#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <queue>
#include <random>
#include <thread>
#include <unordered_map>

#include "protocol/codec.h"
#include "transport/enet_client.h"

namespace rooms::load {

namespace {

using namespace protocol;
using transport::ClientHost;

// The server caps half-open connections per source and established peers per address, as it should
// against strangers, so the load comes from many small client hosts, each its own socket and (against
// a loopback server) its own loopback address, the way many players' machines would.
// 32 connections make 16 rooms by name, well inside what the server lets one address create at once
// (brevanta-rooms --name-attempt-burst-per-address).
constexpr std::size_t kConnectionsPerHost = 32;
constexpr std::size_t kConnectingPerHost = 2;  // brevanta-rooms --max-pending-per-source
constexpr std::size_t kMaxConnecting = 32;     // per worker, so the server is not hit by one huge wave
// At 20 batches a second this covers about 51 seconds; an update older than that is counted but
// not timed.
constexpr std::size_t kStreamHistory = 1024;   // send times kept per client, by stream sequence
constexpr std::size_t kMaxProblems = 8;
constexpr int kMaxStreamObjects = 64;  // the service's default cap on views per object

// The steady clock does not jump when the system time is set, and all threads of the process share
// it, so a send time and a receive time can be subtracted. RunLoad also turns such a value back
// into a time point to sleep until.
std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::int64_t Us(Micros d) {
  return d.count();
}

// A client moves through these in order: connecting when its handshake starts, joining once
// welcomed, in the room after the entry event, and ready when the other client is there too. Only
// ready clients are given anything to send by Drive.
enum class Phase { kIdle, kConnecting, kConnected, kJoining, kInRoom, kReady, kGone };

// The service the directory names for a new room, or nothing (with the reason in `error`).
std::optional<transport::Endpoint> AskDirectory(const std::string& url, std::string& error) {
  // Blocks the calling worker, with five seconds allowed to connect and five to read, which is why
  // Run asks before its event loop starts.
  httplib::Client client(url);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(5, 0);
  const nlohmann::json body = {{"purpose", "create"}, {"app", "brevanta"}, {"version", "load"}};
  const auto response = client.Post("/route", body.dump(), "application/json");
  if (!response || response->status != 200) {
    error = "the directory did not name a service";
    return std::nullopt;
  }
  // The last argument turns exceptions off: malformed text yields a discarded value, which is not
  // an object and so fails the next check.
  const auto answer = nlohmann::json::parse(response->body, nullptr, false);
  if (!answer.is_object() || !answer.contains("address") || !answer["address"].is_string()) {
    error = "the directory's answer names no service";
    return std::nullopt;
  }
  auto endpoint = transport::ParseEndpoint(answer["address"].get<std::string>());
  if (!endpoint) error = "the directory named an address that is not HOST:PORT";
  return endpoint;
}

// One simulated player. The two of a room sit side by side in the worker's list, at an even index
// and the next odd one. A connection of 0 means there is none to close.
struct Client {
  std::size_t host = 0;
  ClientHost::ConnectionId connection = 0;
  int room = 0;
  std::size_t peer = 0;  // index of the other client of the room
  int port_offset = 0;
  std::optional<transport::Endpoint> service;  // named by the directory, when there is one
  Phase phase = Phase::kIdle;
  std::int32_t actor = 0;
  bool master = false;
  bool peer_present = false;
  bool scheduled = false;
  std::int64_t calls_sent = 0;      // also the next call's sequence number
  std::int64_t calls_expected = 0;  // next sequence expected from the peer
  std::uint32_t stream_sequence = 0;
  // A ring: the send time of sequence n is in slot n % kStreamHistory, so sequence 1030 overwrites
  // slot 6.
  std::vector<std::int64_t> stream_sent_us = std::vector<std::int64_t>(kStreamHistory, 0);
  // The last turn heard from the server, not the last one sent; the master builds its next turn
  // from it.
  std::int64_t turn = 0;
};

// All that crosses threads while the workers run. Workers raise ready and gone; RunLoad writes the
// other three. A start of 0 means that measuring has not been announced yet.
struct Shared {
  std::atomic<int> ready{0};
  std::atomic<int> gone{0};
  std::atomic<std::int64_t> start_us{0};
  std::atomic<std::int64_t> stop_us{0};
  std::atomic<bool> finish{false};
};

// One thread's clients with their sockets, timers and tallies. It is built on the caller's thread,
// then Run has it to itself, and AddTo may read it only after that thread is joined; that order is
// what makes plain, unlocked members enough.
class Worker {
 public:
  Worker(const LoadSettings& settings, std::vector<int> rooms, Shared& shared, std::string run_id,
         unsigned seed, std::size_t first_source)
      : settings_(settings),
        first_source_(first_source),
        shared_(shared),
        run_id_(std::move(run_id)),
        random_(seed),
        stream_objects_(std::clamp(settings.stream_objects, 1, kMaxStreamObjects)) {
    // Each room adds two neighbours that point at each other: with first at 6, client 6 has peer 7
    // and client 7 has peer 6. Loops elsewhere step by two and rely on this. The connections per
    // host are even in number, so a pair never straddles two hosts, and both get the same port
    // offset so that they meet on one port.
    for (const int room : rooms) {
      const std::size_t first = clients_.size();
      for (int k = 0; k < 2; ++k) {
        Client client;
        client.room = room;
        client.peer = first + static_cast<std::size_t>(1 - k);
        client.host = clients_.size() / kConnectionsPerHost;
        client.port_offset = room % std::max(1, settings_.ports);
        clients_.push_back(std::move(client));
      }
    }
    // Connections start in turn over the client hosts, so each keeps its few handshakes going at once.
    const std::size_t host_count = HostCount();
    // With 70 clients on 3 hosts the order is 0, 32, 64, 1, 33, 65 and so on. The last host is
    // only partly filled, so indexes past the end are left out.
    for (std::size_t k = 0; k < kConnectionsPerHost; ++k) {
      for (std::size_t h = 0; h < host_count; ++h) {
        const std::size_t index = h * kConnectionsPerHost + k;
        if (index < clients_.size()) connect_order_.push_back(index);
      }
    }
  }

  // How many client hosts the worker needs, and so how many source addresses.
  static std::size_t HostsFor(std::size_t clients) {
    return (clients + kConnectionsPerHost - 1) / kConnectionsPerHost;
  }
  std::size_t HostCount() const { return HostsFor(clients_.size()); }

  // The thread's body: creates the hosts, asks the directory if there is one, loops until RunLoad
  // says finish, then settles the missing calls and disconnects. A host's index is the same in
  // hosts_, by_connection_, connecting_per_host_ and Client::host.
  void Run() {
    std::string error;
    const std::size_t host_count = HostCount();
    connecting_per_host_.assign(host_count, 0);
    for (std::size_t i = 0; i < host_count; ++i) {
      auto host = ClientHost::Create(kConnectionsPerHost, error, SourceAddress(first_source_ + i));
      if (host == nullptr) {
        Problem(error);
        return;
      }
      hosts_.push_back(std::move(host));
      by_connection_.emplace_back();
    }
    // Asked before anything is measured: the directory's answer is part of making a room, not of
    // relaying a match.
    if (!settings_.directory.empty()) {
      // One question per room, so both clients go to the same service. When it fails both are left
      // without one, and StartConnects gives them up.
      for (std::size_t i = 0; i + 1 < clients_.size(); i += 2) {
        const auto service = AskDirectory(settings_.directory, error);
        if (!service) Problem(error);
        clients_[i].service = service;
        clients_[i + 1].service = service;
      }
    }
    std::vector<pollfd> fds;
    for (const auto& host : hosts_) fds.push_back(pollfd{host->socket(), POLLIN, 0});

    // Connects and due messages come before the flush, so that they leave before the thread sleeps
    // in poll.
    while (!shared_.finish.load(std::memory_order_relaxed)) {
      StartConnects();
      const std::int64_t now = NowUs();
      // The start is published about a second ahead. Driving already begins then, but the timers
      // are set from the start time, so nothing is sent early.
      if (shared_.start_us.load() != 0) Drive(now);
      for (auto& host : hosts_) host->Flush();
      ::poll(fds.data(), fds.size(), 1);
      // The result of poll does not matter: it only ends the sleep early when something arrives,
      // and after a millisecond at the latest each host is serviced anyway.
      for (std::size_t h = 0; h < hosts_.size(); ++h) {
        hosts_[h]->Service(Micros::zero(), [this, h](const ClientHost::Event& event) { OnEvent(h, event); });
      }
    }
    // Missing calls at the end are lost, whatever the reason.
    for (const Client& client : clients_) {
      // Covers only the tail: with 100 calls sent and 97 as the next expected, 3 are added. Gaps
      // further back were counted when a later call arrived, and calls_expected has moved past
      // them, so none is counted twice.
      const Client& peer = clients_[client.peer];
      if (client.phase == Phase::kReady && peer.calls_sent > client.calls_expected) {
        lost_ += static_cast<std::uint64_t>(peer.calls_sent - client.calls_expected);
      }
    }
    for (Client& client : clients_) {
      // Clients that never connected, or whose connection has closed, hold 0 and are passed over.
      if (client.connection != 0) hosts_[client.host]->Disconnect(client.connection);
    }
    for (auto& host : hosts_) host->Flush();
  }

  // Adds to the totals instead of setting them, so workers can be merged in turn. A room counts as
  // formed only if both its clients are still ready at the end. The problem texts are capped
  // across all workers, while the failure count stays complete.
  void AddTo(LoadReport& report, std::vector<std::uint32_t>& call_latencies,
             std::vector<std::uint32_t>& stream_latencies) const {
    for (std::size_t i = 0; i < clients_.size(); i += 2) {
      if (clients_[i].phase == Phase::kReady && clients_[i + 1].phase == Phase::kReady) ++report.rooms_formed;
    }
    report.clients += static_cast<int>(clients_.size());
    report.calls_sent += calls_sent_;
    report.calls_received += calls_received_;
    report.streams_sent += streams_sent_;
    report.streams_received += streams_received_;
    report.poses_received += poses_received_;
    report.turns_begun += turns_begun_;
    report.property_events += property_events_;
    report.lost += lost_;
    report.reordered += reordered_;
    report.failures += failures_;
    for (const auto& problem : problems_) {
      if (report.problems.size() < kMaxProblems) report.problems.push_back(problem);
    }
    call_latencies.insert(call_latencies.end(), call_latencies_.begin(), call_latencies_.end());
    stream_latencies.insert(stream_latencies.end(), stream_latencies_.begin(), stream_latencies_.end());
  }

 private:
  enum class Due : std::uint8_t { kCall, kStream, kTurn };
  struct Timer {
    std::int64_t at;
    std::size_t client;
    Due what;
    // Used through std::greater, this turns the priority queue round so that the earliest timer is
    // on top.
    bool operator>(const Timer& other) const { return at > other.at; }
  };

  // Each problem is a failure, but only the first few texts are kept, so a mass failure cannot
  // flood the report.
  void Problem(std::string text) {
    ++failures_;
    if (problems_.size() < kMaxProblems) problems_.push_back(std::move(text));
  }

  // A loopback server sees each client host from an address of its own (all of 127/8 is the loopback
  // device on Linux); any other server sees this machine's one address.
  // Each run takes its own range, so that a run straight after another does not find its addresses'
  // allowances spent.
  std::string SourceAddress(std::size_t index) const {
    const bool loopback = settings_.directory.empty()
                              ? settings_.server.host.starts_with("127.")
                              : settings_.directory.find("//127.") != std::string::npos;
    if (!loopback) return {};
    // With process id 1000 the run is 1, and index 251 becomes 127.1.1.2. The last number stays
    // within 1 to 250, clear of 0 and 255. The index counts across all workers, through
    // first_source_, so no two hosts of a run share an address.
    const unsigned run = 1 + static_cast<unsigned>(::getpid()) % 250;
    return "127." + std::to_string(run) + "." + std::to_string(index / 250) + "." +
           std::to_string(1 + index % 250);
  }

  // Called on each pass of the loop; opens as many connections as the limits allow and goes on
  // from next_connect_ the next time. A client is tried once: the position moves on whatever the
  // outcome, except when a limit is reached.
  void StartConnects() {
    while (connecting_ < kMaxConnecting && next_connect_ < clients_.size()) {
      const std::size_t index = connect_order_[next_connect_];
      Client& client = clients_[index];
      // Waits for the host whose turn it is instead of skipping it, which keeps the order; a
      // finished handshake frees the place for a later pass.
      if (connecting_per_host_[client.host] >= kConnectingPerHost) break;
      if (!settings_.directory.empty() && !client.service) {
        ++next_connect_;
        Gone(client, "no service for its room");
        continue;
      }
      // A service named by the directory is used exactly as given; the port offset applies only to
      // the fixed server.
      const transport::Endpoint server =
          client.service
              ? *client.service
              : transport::Endpoint{settings_.server.host,
                                    static_cast<std::uint16_t>(settings_.server.port + client.port_offset)};
      const auto connection = hosts_[client.host]->Connect(server, std::chrono::seconds(10));
      if (!connection) {
        Problem("cannot start a connection");
        client.phase = Phase::kGone;
      } else {
        client.connection = *connection;
        client.phase = Phase::kConnecting;
        // Entered before the host is serviced again, so the connection's first event finds its
        // client.
        by_connection_[client.host].emplace(*connection, index);
        ++connecting_;
        ++connecting_per_host_[client.host];
      }
      ++next_connect_;
    }
  }

  void Send(Client& client, const Message& message) {
    // One buffer serves all of the worker's messages and must be emptied first, since EncodeTo is
    // handed the same one each time.
    buffer_.clear();
    EncodeTo(message, buffer_);
    hosts_[client.host]->Send(client.connection, ChannelFor(message), buffer_);
  }

  std::int64_t Jittered(Micros interval) {
    // "About every" interval: +-10 %, so thousands of clients do not tick in lockstep.
    std::uniform_real_distribution<double> spread(0.9, 1.1);
    return static_cast<std::int64_t>(static_cast<double>(Us(interval)) * spread(random_));
  }

  // Gives each timer a random offset within its first interval, so the clients' sends are spread
  // out from the beginning. Only the master gets a turn timer, so each room has one client that
  // begins turns.
  void Schedule(std::size_t index, std::int64_t start) {
    Client& client = clients_[index];
    client.scheduled = true;
    std::uniform_int_distribution<std::int64_t> phase_of(0, Us(settings_.call_interval));
    timers_.push(Timer{start + phase_of(random_), index, Due::kCall});
    std::uniform_int_distribution<std::int64_t> stream_phase(0, Us(settings_.stream_interval));
    timers_.push(Timer{start + stream_phase(random_), index, Due::kStream});
    if (client.master) {
      // The first turn early in the run, the next ones every turn interval.
      std::uniform_int_distribution<std::int64_t> turn_phase(
          0, std::min(Us(settings_.turn_interval), Us(settings_.duration)) / 2);
      // With a turn interval of 30 s and a run of 10 s, the first turn falls within the first 5 s.
      timers_.push(Timer{start + turn_phase(random_), index, Due::kTurn});
    }
  }

  // The first call sets the timers, once, for pairs in which both are ready; a room that fills
  // later stays silent for the whole run. After that, each call sends whatever has fallen due.
  void Drive(std::int64_t now) {
    const std::int64_t start = shared_.start_us.load();
    const std::int64_t stop = shared_.stop_us.load();
    if (!scheduled_) {
      scheduled_ = true;
      for (std::size_t i = 0; i < clients_.size(); ++i) {
        if (clients_[i].phase == Phase::kReady && clients_[clients_[i].peer].phase == Phase::kReady)
          Schedule(i, start);
      }
    }
    while (!timers_.empty() && timers_.top().at <= now) {
      const Timer timer = timers_.top();
      timers_.pop();
      // Dropped without being set again, so the queue runs dry after the stop and the drain only
      // receives.
      if (stop != 0 && timer.at >= stop) continue;
      Client& client = clients_[timer.client];
      // A client that is gone loses its timers in the same way, one by one as they come up.
      if (client.phase != Phase::kReady) continue;
      switch (timer.what) {
        // The receiver reads the sequence and the send time back from arguments 0 and 1 as 64-bit
        // integers, so their order and types must match OnMessage. Sequences start at 0, as
        // calls_expected does.
        case Due::kCall: {
          // Shaped like the shot message: a sequence, the send time, two vectors and a rotation.
          Send(client, RemoteCall{1,
                                  "MoveStriker",
                                  Target::kOthers,
                                  0,
                                  {std::int64_t{client.calls_sent}, NowUs(), Vec3{0.3f, 0, -1.2f},
                                   Vec3{1.0f, 0.1f, -3.0f}, Quat{0, 0.7071f, 0, 0.7071f}}});
          ++client.calls_sent;
          ++calls_sent_;
          // Counted from when the timer was due, not from now, so a slow pass delays calls but
          // does not lower their rate.
          timers_.push(Timer{timer.at + Jittered(settings_.call_interval), timer.client, Due::kCall});
          break;
        }
        case Due::kStream: {
          const std::uint32_t sequence = client.stream_sequence++;
          // Stream updates carry no send time, so it is kept here for the other client's handler
          // to look up by sequence.
          client.stream_sent_us[sequence % kStreamHistory] = NowUs();
          const float t = static_cast<float>(sequence) * 0.05f;
          StreamBatch batch;
          for (int k = 0; k < stream_objects_; ++k) {
            const float along = 0.1f * static_cast<float>(k);
            // The same ids the client announced in its Instantiate: actor 2 with 40 objects
            // streams views 2001 to 2040. The cap of 64 keeps them apart from the next actor's
            // thousand.
            batch.poses.push_back(StreamPose{client.actor * 1000 + 1 + k, sequence,
                                             Vec3{along * std::sin(t), 0.1f, along * std::cos(t)}, Quat{}});
          }
          Send(client, batch);
          ++streams_sent_;
          timers_.push(Timer{timer.at + Us(settings_.stream_interval), timer.client, Due::kStream});
          break;
        }
        // Names the last turn heard as the expected value: the first request sets 1 and expects an
        // empty value, and once 1 has come back the next sets 2 and expects 1. The client's turn
        // is not advanced here but when the server's change arrives.
        case Due::kTurn: {
          SetRoomProperties begin;
          begin.properties = {{"turn", std::int64_t{client.turn + 1}}};
          begin.expected = PropertyMap{{"turn", client.turn == 0 ? Value{} : Value{client.turn}}};
          begin.stamp_server_time = {"turn_start"};
          Send(client, begin);
          ++turns_begun_;
          timers_.push(Timer{timer.at + Us(settings_.turn_interval), timer.client, Due::kTurn});
          break;
        }
      }
    }
  }

  // Called both on entering and when the other player enters, because either may complete the
  // pair. The phase check lets it pass once, so a client is not counted ready twice.
  void BecomeReadyIfDone(Client& client) {
    if (client.phase != Phase::kInRoom || !client.peer_present) return;
    if (client.master)
      Send(client, SetRoomProperties{{}, std::nullopt, {}, false, false});  // as the match does
    client.phase = Phase::kReady;
    shared_.ready.fetch_add(1);
  }

  // Does nothing for a client already gone. If a ready client goes before the start is published,
  // no failure is added, but AddTo will not count its room as formed.
  void Gone(Client& client, const std::string& why) {
    if (client.phase == Phase::kGone) return;
    const bool measuring = shared_.start_us.load() != 0;
    if (client.phase != Phase::kReady || measuring) Problem(why);
    client.phase = Phase::kGone;
    shared_.gone.fetch_add(1);
  }

  void OnEvent(std::size_t host, const ClientHost::Event& event) {
    const auto it = by_connection_[host].find(event.connection);
    if (it == by_connection_[host].end()) return;
    Client& client = clients_[it->second];
    switch (event.kind) {
      case ClientHost::EventKind::kConnected:
        // The handshake is over, which frees a place for StartConnects on its next pass.
        --connecting_;
        --connecting_per_host_[client.host];
        client.phase = Phase::kConnected;
        Send(client, Connect{"brevanta-load", "1"});
        break;
      case ClientHost::EventKind::kClosed:
        // Only a connection still in its handshake holds a place. Giving one back for an
        // established connection would take the unsigned counters below their true value.
        if (client.phase == Phase::kConnecting) {
          --connecting_;
          --connecting_per_host_[client.host];
        }
        // Keeps Run from disconnecting a closed connection at the end.
        client.connection = 0;
        Gone(client, std::string("connection closed: ") + std::string(Name(event.cause)));
        break;
      case ClientHost::EventKind::kFrame: {
        Result<Message> decoded = Decode(event.frame);
        // A frame that cannot be decoded is counted and dropped; the client carries on with the
        // next one.
        if (!decoded) {
          Problem(std::string("undecodable frame from the server: ") +
                  std::string(Name(decoded.error().code)));
          return;
        }
        OnMessage(client, std::move(decoded).value());
        break;
      }
    }
  }

  // Moves a client from welcome to ready, and once measuring has begun records what arrives.
  // Message types without a branch here are ignored.
  void OnMessage(Client& client, Message message) {
    const std::int64_t now = NowUs();
    if (const auto* call = std::get_if<RelayedCall>(&message)) {
      const auto sequence = std::get<std::int64_t>(call->args.at(0));
      const auto sent = std::get<std::int64_t>(call->args.at(1));
      ++calls_received_;
      // With 5 expected, a 7 adds 2 to the lost and makes 8 the next expected. If 5 then turns up
      // late it counts as reordered, and the 2 lost stand.
      if (sequence == client.calls_expected) {
        ++client.calls_expected;
      } else if (sequence > client.calls_expected) {
        lost_ += static_cast<std::uint64_t>(sequence - client.calls_expected);
        client.calls_expected = sequence + 1;
      } else {
        ++reordered_;
      }
      // A sample is in microseconds, and 32 bits hold about 71 minutes.
      call_latencies_.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(0, now - sent)));
    } else if (const auto* update = std::get_if<StreamBatchUpdate>(&message)) {
      ++streams_received_;
      poses_received_ += update->poses.size();
      const Client& peer = clients_[client.peer];
      // Every pose of one batch carries the batch's sequence.
      const std::uint32_t sequence = update->poses.front().sequence;
      // Skips sequences whose slot may have been reused: when the sender's next is 1030, 7 is
      // still timed and 6 is not. Unsigned subtraction keeps this right when the sequence wraps
      // round.
      if (peer.stream_sequence - sequence < kStreamHistory) {
        const std::int64_t sent = peer.stream_sent_us[sequence % kStreamHistory];
        stream_latencies_.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(0, now - sent)));
      }
    } else if (const auto* changed = std::get_if<RoomPropertiesChanged>(&message)) {
      ++property_events_;
      const auto turn = changed->properties.find("turn");
      // Absent when a change concerns other properties, and then the known turn stays.
      if (turn != changed->properties.end()) client.turn = std::get<std::int64_t>(turn->second);
    } else if (std::holds_alternative<Welcome>(message)) {
      // Name and properties go ahead of the join, so the server can have them when the player
      // enters.
      Send(client, SetNickName{"load" + std::to_string(client.room)});
      Send(client, SetPlayerProperties{{{"pic", std::string("Empty:0")}, {"striker", std::int64_t{0}}}});
      RoomOptions options;
      options.max_players = 2;
      options.visible = false;
      // Both clients build the same name from the run and the room number, so whichever comes
      // first creates the room and the other joins it.
      Send(client, JoinOrCreateRoom{run_id_ + "-" + std::to_string(client.room), options});
      client.phase = Phase::kJoining;
    } else if (const auto* entered = std::get_if<RoomEntered>(&message)) {
      client.actor = entered->actor;
      client.master = entered->master == entered->actor;
      // The second to enter already sees two actors; the first sees one and waits for
      // PlayerEntered.
      client.peer_present = entered->actors.size() == 2;
      client.phase = Phase::kInRoom;
      // Every client owns one object, whose views' positions it streams.
      std::vector<std::int32_t> views;
      for (int k = 0; k < stream_objects_; ++k) views.push_back(client.actor * 1000 + 1 + k);
      Send(client, Instantiate{"Trajectory Dots", Vec3{}, Quat{}, std::move(views), std::nullopt});
      BecomeReadyIfDone(client);
    } else if (std::holds_alternative<PlayerEntered>(message)) {
      client.peer_present = true;
      BecomeReadyIfDone(client);
    } else if (const auto* failed = std::get_if<JoinFailed>(&message)) {
      Gone(client, std::string("join failed: ") + std::string(Name(failed->code)));
    } else if (std::holds_alternative<PlayerLeft>(message)) {
      // Counted only between the published start and the finish.
      if (shared_.start_us.load() != 0 && !shared_.finish.load()) Problem("the other player left");
    } else if (const auto* error = std::get_if<ServerError>(&message)) {
      Problem(std::string("server error ") + std::string(Name(error->code)) + " on " +
              std::string(Name(error->operation)));
    } else if (const auto* notice = std::get_if<DisconnectNotice>(&message)) {
      Problem(std::string("disconnected: ") + std::string(Name(notice->cause)));
    }
  }

  // Held by reference, so the settings must outlive the worker; RunLoad joins the threads before
  // it returns.
  const LoadSettings& settings_;
  std::size_t first_source_;  // the index of this worker's first source address
  Shared& shared_;
  std::string run_id_;
  std::mt19937 random_;
  int stream_objects_;
  std::vector<Client> clients_;
  std::vector<std::unique_ptr<ClientHost>> hosts_;
  std::vector<std::unordered_map<ClientHost::ConnectionId, std::size_t>> by_connection_;
  std::size_t next_connect_ = 0;
  std::size_t connecting_ = 0;
  std::vector<std::size_t> connecting_per_host_;
  std::vector<std::size_t> connect_order_;
  bool scheduled_ = false;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::vector<std::uint8_t> buffer_;

  std::uint64_t calls_sent_ = 0, calls_received_ = 0, streams_sent_ = 0, streams_received_ = 0;
  std::uint64_t poses_received_ = 0;
  std::uint64_t turns_begun_ = 0, property_events_ = 0, lost_ = 0, reordered_ = 0, failures_ = 0;
  // In microseconds, one for each call received; kept whole until the end, because percentiles of
  // separate workers could not be combined.
  std::vector<std::uint32_t> call_latencies_;
  std::vector<std::uint32_t> stream_latencies_;
  std::vector<std::string> problems_;
};

// Takes its argument by reference and reorders it, which is harmless here as the samples are not
// used again. Positions round down: of 200 samples, p99 is the one at index 197, since 0.99 * 199
// is 197.01. No samples leaves the default figures.
Percentiles Summarise(std::vector<std::uint32_t>& latencies_us) {
  Percentiles out;
  if (latencies_us.empty()) return out;
  const auto at = [&](double q) {
    const auto k = static_cast<std::size_t>(q * static_cast<double>(latencies_us.size() - 1));
    // Puts the right sample at position k without sorting the rest.
    std::nth_element(latencies_us.begin(), latencies_us.begin() + static_cast<std::ptrdiff_t>(k),
                     latencies_us.end());
    return static_cast<double>(latencies_us[k]) / 1000.0;
  };
  out.p50_ms = at(0.50);
  out.p99_ms = at(0.99);
  out.max_ms = static_cast<double>(*std::max_element(latencies_us.begin(), latencies_us.end())) / 1000.0;
  return out;
}

}  // namespace

// Runs one complete load on the calling thread's time: builds all workers, starts their threads,
// waits for the rooms, sets the common start and stop, and merges the results after joining.
LoadReport RunLoad(const LoadSettings& settings) {
  const int clients = settings.rooms * 2;
  // hardware_concurrency may answer 0 when it does not know, hence the floor. With 1000 rooms
  // there are 2000 clients and so 4 threads, or fewer where the cores less two allow only that.
  const int cores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  // A thread drives its connections over many small client hosts (see kConnectionsPerHost), which
  // costs it more per connection than one large host did: one per 500 clients keeps the tool from
  // being what the figures measure.
  const int threads =
      settings.threads > 0 ? settings.threads : std::clamp((clients + 499) / 500, 1, std::max(1, cores - 2));
  std::vector<std::vector<int>> assignment(static_cast<std::size_t>(threads));
  // Dealt out in turn, so threads differ by one room at most: 5 rooms on 2 threads give 0, 2, 4
  // and 1, 3.
  for (int room = 0; room < settings.rooms; ++room)
    assignment[static_cast<std::size_t>(room % threads)].push_back(room);

  Shared shared;
  // Room names unique to this run, so an earlier run's leftovers never interfere.
  const std::string run_id = "load-" + std::to_string(::getpid()) + "-" + std::to_string(NowUs() % 1000000);
  std::vector<std::unique_ptr<Worker>> workers;
  std::size_t sources = 0;
  for (int i = 0; i < threads; ++i) {
    const std::vector<int>& rooms = assignment[static_cast<std::size_t>(i)];
    workers.push_back(
        std::make_unique<Worker>(settings, rooms, shared, run_id, static_cast<unsigned>(1234 + i), sources));
    // The next worker begins after the addresses this one can use: 20 rooms are 40 clients on 2
    // hosts, so it starts 2 further on. Overlapping ranges would make two hosts share an address.
    sources += Worker::HostsFor(rooms.size() * 2);
  }
  std::vector<std::thread> running;
  // Started only once all the workers exist, because the threads hold references into the vector
  // and adding to it could move its elements.
  for (auto& worker : workers) running.emplace_back([&worker] { worker->Run(); });

  // Every room fills (or the setup time runs out), then everyone starts at the same instant.
  const std::int64_t setup_deadline = NowUs() + Us(settings.setup_timeout);
  while (shared.ready.load() + shared.gone.load() < clients && NowUs() < setup_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A second of quiet before measuring lets ENet settle (its round-trip estimates and any resends
  // from the connection wave), so the figures describe the steady pattern.
  const std::int64_t start = NowUs() + 1000000;
  // Stored before the start: a worker that sees a start must find the stop already set, or its
  // timers would have no end.
  shared.stop_us.store(start + Us(settings.duration));
  shared.start_us.store(start);
  // The drain lets calls still under way arrive before the workers count what is missing.
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(start)) +
                                settings.duration + settings.drain);
  shared.finish.store(true);
  // After the join the workers' plain counters and samples can be read from here.
  for (auto& thread : running) thread.join();

  LoadReport report;
  report.seconds = std::chrono::duration<double>(settings.duration).count();
  std::vector<std::uint32_t> call_latencies;
  std::vector<std::uint32_t> stream_latencies;
  for (const auto& worker : workers) worker->AddTo(report, call_latencies, stream_latencies);
  report.call_latency = Summarise(call_latencies);
  report.stream_latency = Summarise(stream_latencies);
  return report;
}

}  // namespace rooms::load
