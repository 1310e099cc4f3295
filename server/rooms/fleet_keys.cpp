#include "rooms/fleet_keys.h"

namespace rooms::fleet_keys {

std::string PartitionText(const FleetPartition& partition) {
  return std::to_string(partition.first.size()) + ":" + partition.first + "|" + partition.second;
}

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

const std::string_view kClaimScript = R"lua(
local owner = redis.call('GET', KEYS[1])
if owner and owner ~= ARGV[1] and redis.call('EXISTS', ARGV[2] .. owner) == 1 then return 0 end
if redis.call('EXISTS', ARGV[2] .. ARGV[1]) == 0 then return -1 end
redis.call('SET', KEYS[1], ARGV[1])
redis.call('SADD', KEYS[2], KEYS[1])
return 1
)lua";

const std::string_view kReleaseScript = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end
redis.call('SREM', KEYS[2], KEYS[1])
return 1
)lua";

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

const std::string_view kRandomScript = R"lua(
local slot = redis.call('GET', KEYS[2])
if slot then
  redis.call('DEL', KEYS[2])
  local address = redis.call('HGET', ARGV[1] .. slot, 'address')
  if address then return address end
end
local waiting, waiting_count = nil, 0
local idle_id, idle_address, idle_load = nil, nil, nil
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local h = redis.call('HMGET', ARGV[1] .. id, 'address', 'load', ARGV[2])
  if h[1] then
    local count = tonumber(h[3] or '0') or 0
    if count > waiting_count then waiting, waiting_count = h[1], count end
    local load = tonumber(h[2] or '1') or 1
    if idle_load == nil or load < idle_load then idle_id, idle_address, idle_load = id, h[1], load end
  end
end
if waiting then return waiting end
if idle_id then
  redis.call('SET', KEYS[2], idle_id, 'PX', ARGV[3])
  return idle_address
end
return false
)lua";

const std::string_view kLeastLoadedScript = R"lua(
local best, best_load = nil, nil
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local h = redis.call('HMGET', ARGV[1] .. id, 'address', 'load')
  if h[1] then
    local load = tonumber(h[2] or '1') or 1
    if best_load == nil or load < best_load then best, best_load = h[1], load end
  end
end
return best or false
)lua";

const std::string_view kCodeScript = R"lua(
local owner = redis.call('GET', KEYS[1])
if owner then
  local address = redis.call('HGET', ARGV[1] .. owner, 'address')
  if address then return {1, address} end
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
