// The rest of a fleet of room services, as one service sees it: who holds a room's name across the
// fleet, and the load this service shows the directory. brevanta-rooms with no Redis has no fleet, and
// the service then behaves as a service alone.
//
// Claims are answered later, never inside the call: the service goes on relaying while the fleet's
// store is asked, and an unreachable store delays only the rooms waiting for a name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rooms {

// Players only meet players of the same application id and version, so every shared name and count
// is kept per partition: (application id, version).
using FleetPartition = std::pair<std::string, std::string>;

struct FleetLoad {
  std::size_t peers = 0;
  std::size_t rooms = 0;
  // Random rooms that wait for a player, by partition (none listed: no room waits).
  std::map<FleetPartition, std::size_t> waiting;
  friend bool operator==(const FleetLoad&, const FleetLoad&) = default;
};

enum class NameClaim : std::uint8_t {
  kGranted,      // this service holds the name across the fleet until it releases it
  kTaken,        // another live service holds it
  kUnavailable,  // the fleet's store could not be asked: nobody can tell, so nobody gets it
};

class Fleet {
 public:
  using Ticket = std::uint64_t;
  struct Answer {
    Ticket ticket = 0;
    NameClaim claim = NameClaim::kUnavailable;
  };

  virtual ~Fleet() = default;
  // Asks to hold `name` in `partition`; the answer comes from TakeAnswers with the same ticket.
  // Claiming a name this service already holds is granted again.
  virtual void Claim(Ticket ticket, const FleetPartition& partition, const std::string& name) = 0;
  // The service no longer has a room of that name. Ordered after every earlier claim.
  virtual void Release(const FleetPartition& partition, const std::string& name) = 0;
  // The answers that have arrived since the last call, on the caller's thread.
  virtual std::vector<Answer> TakeAnswers() = 0;
  // The service's current load; cheap to call often (only changes travel).
  virtual void ReportLoad(const FleetLoad& load) = 0;
};

}  // namespace rooms
