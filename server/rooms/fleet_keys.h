// How a fleet of room services keeps its shared state in Redis: the key names and the scripts that
// change them, shared by the services (registry) and the directory so both read one layout.
//
//   brevanta:fleet:services          sorted set of every service id that has registered
//   brevanta:fleet:service:<id>      hash: address (its first port), ports (consecutive ones that
//                                    serve the same rooms), load, peers, rooms, capacity and "w|<partition>"
//                                    counts of waiting random rooms; expires unless heartbeats renew it;
//                                    "assigned" counts the players the directory has sent it since
//                                    the service's last report

//   brevanta:fleet:names:<id>        set of the name keys the service holds
//   brevanta:fleet:name:<p>|<name>   the id of the service that holds a room's name in partition p
//   brevanta:fleet:slot:<p>          the service the next random searcher of p is sent to (short-lived)
//   brevanta:fleet:secret            a random text that keys the directory's choice for unknown codes
//
// A service is live while its hash exists: a name held by a service whose hash has expired is free,
// whoever asks, and the expired service's records are swept by whoever notices first.
#pragma once

#include <string>
#include <string_view>

#include "rooms/fleet.h"

namespace rooms::fleet_keys {

inline constexpr std::string_view kServices = "brevanta:fleet:services";
inline constexpr std::string_view kServicePrefix = "brevanta:fleet:service:";
inline constexpr std::string_view kNamesPrefix = "brevanta:fleet:names:";
inline constexpr std::string_view kSecret = "brevanta:fleet:secret";

// Unambiguous for any texts: the application id's length comes first.
std::string PartitionText(const FleetPartition& partition);
std::string ServiceKey(std::string_view id);
std::string NamesKey(std::string_view id);
std::string NameKey(const FleetPartition& partition, std::string_view name);
std::string SlotKey(const FleetPartition& partition);
// The hash field of a partition's waiting random rooms.
std::string WaitingField(const FleetPartition& partition);

// KEYS: service key, services set. ARGV: id, ttl ms, then field/value pairs. Replaces the service's
// hash, renews its expiry and lists it. Answers 1 when the hash existed before (0: a new or lost
// registration, whose names must be claimed again).
extern const std::string_view kBeatScript;
// KEYS: name key, names set of the claimant. ARGV: id, service key prefix. Answers 1 (granted), 0
// (held by another live service) or -1 (the claimant is not registered: it cannot be found by
// friends, so it must not hold names).
extern const std::string_view kClaimScript;
// KEYS: name key, names set. ARGV: id. Frees the name when this service holds it.
extern const std::string_view kReleaseScript;
// KEYS: services set. ARGV: service key prefix, names key prefix. Sweeps the records of every
// service whose hash has expired; answers how many.
extern const std::string_view kReapScript;
// KEYS: services set, slot key. ARGV: service key prefix, waiting field, slot ttl ms. The service for
// a random searcher: the one the previous searcher was sent to (consuming the slot), else the one with
// the most random rooms waiting, else the least loaded (which becomes the slot); load is peers and
// "assigned" over capacity. Nil when no service is live.
extern const std::string_view kRandomScript;
// KEYS: services set. ARGV: service key prefix. The least loaded live service's address, or nil.
extern const std::string_view kLeastLoadedScript;
// KEYS: name key, services set. ARGV: service key prefix. {1, address} of the live holder of the
// name, or {0, id1, address1, id2, address2, ...} of every live service when none holds it.
extern const std::string_view kCodeScript;
// KEYS: services set. ARGV: service key prefix. {id, address, load, peers, rooms, capacity} of each
// live service.
extern const std::string_view kListScript;

}  // namespace rooms::fleet_keys
