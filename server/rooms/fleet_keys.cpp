/*
 * Builds the Redis keys of the fleet and holds the Lua scripts that work on them. A service is
 * live while its hash exists: the beat script rewrites the hash with a new expiry, lists the id in
 * a sorted set and returns whether the old hash was still there. Claim and release manage room
 * names, reap clears up after services whose hash has expired, and the remaining scripts let a
 * directory choose or list services. All ids in the set score 0, so the scripts walk them in id
 * order.
 */
#include "rooms/fleet_keys.h"

namespace rooms::fleet_keys {

// The length prefix keeps partitions apart when an id contains the separator: ("a|b", "c") gives
// "3:a|b|c", while ("a", "b|c") gives "1:a|b|c".
std::string PartitionText(const FleetPartition& partition) {
  return std::to_string(partition.first.size()) + ":" + partition.first + "|" + partition.second;
}

// The scripts build this key themselves as prefix .. id, so it must stay a plain concatenation;
// the same holds for NamesKey.
std::string ServiceKey(std::string_view id) {
  return std::string(kServicePrefix) + std::string(id);
}

std::string NamesKey(std::string_view id) {
  return std::string(kNamesPrefix) + std::string(id);
}

std::string NameKey(const FleetPartition& partition, std::string_view name) {
  return "brevanta:fleet:name:" + PartitionText(partition) + "|" + std::string(name);
}

std::string SlotKey(const FleetPartition& partition) {
  return "brevanta:fleet:slot:" + PartitionText(partition);
}

// Shares the service's hash with fixed fields such as peers and capacity; the "w|" prefix keeps it
// from clashing with them.
std::string WaitingField(const FleetPartition& partition) {
  return "w|" + PartitionText(partition);
}

// Scripts run atomically in Redis, so a claim and the liveness of the holder it checks are one step:
// two services claiming one name at once never both win. They touch keys beyond KEYS (the holder's
// hash), which a single Redis allows.

const std::string_view kBeatScript = R"lua(
local existed = redis.call('EXISTS', KEYS[1])
redis.call('DEL', KEYS[1])
for i = 3, #ARGV, 2 do redis.call('HSET', KEYS[1], ARGV[i], ARGV[i + 1]) end
redis.call('PEXPIRE', KEYS[1], ARGV[2])
redis.call('ZADD', KEYS[2], 'NX', 0, ARGV[1])
return existed
)lua";

// Returns 0 when another live service holds the name, -1 when the claimer's own hash is gone, and
// 1 when granted, also on a repeated claim. A holder whose hash has expired loses the name to the
// next claimer. The name itself has no expiry, so its key is added to the claimer's set for the
// reap script to find.
const std::string_view kClaimScript = R"lua(
local owner = redis.call('GET', KEYS[1])
if owner and owner ~= ARGV[1] and redis.call('EXISTS', ARGV[2] .. owner) == 1 then return 0 end
if redis.call('EXISTS', ARGV[2] .. ARGV[1]) == 0 then return -1 end
redis.call('SET', KEYS[1], ARGV[1])
redis.call('SADD', KEYS[2], KEYS[1])
return 1
)lua";

// The owner is compared first because the name may have passed to another service, whose claim
// must survive a late release.
const std::string_view kReleaseScript = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end
redis.call('SREM', KEYS[2], KEYS[1])
return 1
)lua";

// A dead service's set may still list names that others have since taken over, so a key is deleted
// only if it still holds the dead id. Returns how many services were removed.
const std::string_view kReapScript = R"lua(
local reaped = 0
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  if redis.call('EXISTS', ARGV[1] .. id) == 0 then
    for _, key in ipairs(redis.call('SMEMBERS', ARGV[2] .. id)) do
      if redis.call('GET', key) == id then redis.call('DEL', key) end
    end
    redis.call('DEL', ARGV[2] .. id)
    redis.call('ZREM', KEYS[1], id)
    reaped = reaped + 1
  end
end
return reaped
)lua";

// A service's load counts the players the directory has sent it since its last report, so a burst of
// searchers spreads over the fleet instead of all going to the one that was idle a moment ago. The
// count lives in the service's hash, which each report replaces.
const std::string_view kRandomScript = R"lua(
-- The address of one of the service's consecutive ports, in turn: every port of a service reaches the
-- same rooms, so players are spread over its hosts.
local function address_of(key, address, turn)
  local ports = tonumber(redis.call('HGET', key, 'ports') or '1') or 1
  if ports <= 1 then return address end
  local host, port = string.match(address, '^(.*):(%d+)$')
  if not host then return address end
  return host .. ':' .. tostring(tonumber(port) + (turn % ports))
end
local function load_of(h)
  local capacity = tonumber(h[4] or '0') or 0
  if capacity <= 0 then return 1 end
  return ((tonumber(h[2] or '0') or 0) + (tonumber(h[5] or '0') or 0)) / capacity
end
local slot = redis.call('GET', KEYS[2])
if slot then
  redis.call('DEL', KEYS[2])
  local address = redis.call('HGET', ARGV[1] .. slot, 'address')
  if address then
    local turn = redis.call('HINCRBY', ARGV[1] .. slot, 'assigned', 1)
    return address_of(ARGV[1] .. slot, address, turn)
  end
end
local waiting_id, waiting, waiting_count = nil, nil, 0
local idle_id, idle_address, idle_load = nil, nil, nil
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local h = redis.call('HMGET', ARGV[1] .. id, 'address', 'peers', ARGV[2], 'capacity', 'assigned')
  if h[1] then
    local count = tonumber(h[3] or '0') or 0
    if count > waiting_count then waiting_id, waiting, waiting_count = id, h[1], count end
    local load = load_of(h)
    if idle_load == nil or load < idle_load then idle_id, idle_address, idle_load = id, h[1], load end
  end
end
if waiting then
  local turn = redis.call('HINCRBY', ARGV[1] .. waiting_id, 'assigned', 1)
  return address_of(ARGV[1] .. waiting_id, waiting, turn)
end
if idle_id then
  local turn = redis.call('HINCRBY', ARGV[1] .. idle_id, 'assigned', 1)
  redis.call('SET', KEYS[2], idle_id, 'PX', ARGV[3])
  return address_of(ARGV[1] .. idle_id, idle_address, turn)
end
return false
)lua";

// Load is (peers + assigned) / capacity: 30 peers and 10 assigned of 100 give 0.4. Without a
// capacity it counts as 1, and ties go to the lower id. HINCRBY runs only on a hash just found to
// have an address; on a missing key it would create one without expiry, and a dead service would
// look live. Its result also picks the port: base 5055, 3 ports and turn 4 give 5056.
const std::string_view kLeastLoadedScript = R"lua(
-- The address of one of the service's consecutive ports, in turn: every port of a service reaches the
-- same rooms, so players are spread over its hosts.
local function address_of(key, address, turn)
  local ports = tonumber(redis.call('HGET', key, 'ports') or '1') or 1
  if ports <= 1 then return address end
  local host, port = string.match(address, '^(.*):(%d+)$')
  if not host then return address end
  return host .. ':' .. tostring(tonumber(port) + (turn % ports))
end
local best_id, best, best_load = nil, nil, nil
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local h = redis.call('HMGET', ARGV[1] .. id, 'address', 'peers', 'capacity', 'assigned')
  if h[1] then
    local capacity = tonumber(h[3] or '0') or 0
    local load = 1
    if capacity > 0 then
      load = ((tonumber(h[2] or '0') or 0) + (tonumber(h[4] or '0') or 0)) / capacity
    end
    if best_load == nil or load < best_load then best_id, best, best_load = id, h[1], load end
  end
end
if not best_id then return false end
local turn = redis.call('HINCRBY', ARGV[1] .. best_id, 'assigned', 1)
return address_of(ARGV[1] .. best_id, best, turn)
)lua";

// An owner whose hash has expired counts as no owner. The list is then returned instead of a
// choice, because the directory does the keyed hashing.
const std::string_view kCodeScript = R"lua(
-- The address of one of the service's consecutive ports, in turn: every port of a service reaches the
-- same rooms, so players are spread over its hosts.
local function address_of(key, address, turn)
  local ports = tonumber(redis.call('HGET', key, 'ports') or '1') or 1
  if ports <= 1 then return address end
  local host, port = string.match(address, '^(.*):(%d+)$')
  if not host then return address end
  return host .. ':' .. tostring(tonumber(port) + (turn % ports))
end
local owner = redis.call('GET', KEYS[1])
if owner then
  local address = redis.call('HGET', ARGV[1] .. owner, 'address')
  if address then
    local turn = redis.call('HINCRBY', ARGV[1] .. owner, 'assigned', 1)
    return {1, address_of(ARGV[1] .. owner, address, turn)}
  end
end
local out = {0}
for _, id in ipairs(redis.call('ZRANGE', KEYS[2], 0, -1)) do
  local address = redis.call('HGET', ARGV[1] .. id, 'address')
  if address then
    table.insert(out, id)
    table.insert(out, address)
  end
end
return out
)lua";

// Expired services not yet reaped have no address and are skipped. Missing fields become '0', so
// rows keep the six columns the directory checks for. The load is the reported one, without the
// players assigned since.
const std::string_view kListScript = R"lua(
local out = {}
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local h = redis.call('HMGET', ARGV[1] .. id, 'address', 'load', 'peers', 'rooms', 'capacity')
  if h[1] then
    table.insert(out, {id, h[1], h[2] or '0', h[3] or '0', h[4] or '0', h[5] or '0'})
  end
end
return out
)lua";

}  // namespace rooms::fleet_keys
