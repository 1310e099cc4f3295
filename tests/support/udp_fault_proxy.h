#pragma once
// A UDP stage between game clients and a room service on loopback that delays (with jitter), loses,
// duplicates and reorders datagrams, the way a mobile network does, and counts what it did by kind.
// Every client source gets a session with a socket of its own towards the service, sent from a loopback
// address of its own, so the service sees as many players' machines as there are clients (its limits per
// address hold each of them, not the proxy). Both ends must be loopback addresses: the proxy refuses
// anything else.
//
//   support::FaultProxyOptions options;
//   options.upstreamPort = rooms.port();
//   options.toService = options.toClient = {.delay = 20ms, .jitter = 10ms, .loss = 0.02};
//   std::string error;
//   auto proxy = support::UdpFaultProxy::Create(options, &error);
//   ... clients connect to proxy->address() ...
//   proxy->counts().toService.lost;
//
// What it holds is bounded: sessions (a client past the limit is not served), datagrams waiting out their
// delay (past the limit they are dropped and counted as overflowed) and idle sessions (closed).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace support {

// What happens to the datagrams of one direction. Each datagram is judged on its own: lost with
// probability `loss`; otherwise it waits `delay` plus a uniform share of `jitter`, is held back a further
// `reorderHold` with probability `reorder` (so those sent after it overtake it), and is sent twice with
// probability `duplicate` (the copy judged for its own delay).
struct FaultSettings {
  std::chrono::microseconds delay{0};
  std::chrono::microseconds jitter{0};
  double loss = 0;
  double duplicate = 0;
  double reorder = 0;
  std::chrono::microseconds reorderHold{std::chrono::milliseconds(30)};
};

// What the proxy did to one direction's datagrams. `delayed` counts datagrams held for a delay or jitter
// above zero; `reordered` those held back (whether or not a later one happened to overtake).
struct DirectionCounts {
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
  std::uint64_t lost = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t reordered = 0;
  std::uint64_t delayed = 0;
  std::uint64_t overflowed = 0;  // dropped because too many were waiting, or no session was free
};

struct FaultCounts {
  DirectionCounts toService;
  DirectionCounts toClient;
  std::uint64_t sessions = 0;  // client sources served so far
};

struct FaultProxyOptions {
  // The service, as a dotted loopback address and port.
  std::string upstreamHost = "127.0.0.1";
  std::uint16_t upstreamPort = 0;
  // The proxy listens on 127.0.0.1 at this port (0: one of the kernel's choosing).
  std::uint16_t listenPort = 0;
  FaultSettings toService;
  FaultSettings toClient;
  // Session k sends from the loopback address `firstSource` + k (dotted); empty: every session from
  // 127.0.0.1, each on its own port.
  std::string firstSource = "127.77.0.1";
  std::size_t maxSessions = 4096;
  std::size_t maxWaiting = 1 << 16;  // datagrams waiting out their delay, both directions together
  std::chrono::seconds idleSession{120};
  std::uint64_t seed = 1;
};

class UdpFaultProxy {
 public:
  // Binds and starts the proxy's thread; null (and `error` says why) when an address is not loopback or
  // a socket cannot be bound.
  static std::unique_ptr<UdpFaultProxy> Create(const FaultProxyOptions& options, std::string* error);
  // Stops the thread and closes every socket; datagrams still waiting are dropped.
  ~UdpFaultProxy();
  UdpFaultProxy(const UdpFaultProxy&) = delete;
  UdpFaultProxy& operator=(const UdpFaultProxy&) = delete;

  std::uint16_t port() const;
  std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
  // New faults for the datagrams that arrive from now on (those already waiting keep theirs).
  void SetFaults(const FaultSettings& toService, const FaultSettings& toClient);
  FaultCounts counts() const;

 private:
  class Impl;
  explicit UdpFaultProxy(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace support
