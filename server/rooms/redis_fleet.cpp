/*
 * Keeps a service registered in Redis and settles its room-name claims there, on one worker
 * thread. Claim, Release and ReportLoad only change the queue or the load under the mutex and wake
 * the worker; Run takes that work out, talks to Redis with the mutex free, and puts claim answers
 * where TakeAnswers collects them. Beat writes the registration, and claims depend on it: while
 * registered_ is false, Run tries a beat before it handles any job. When Run is told to stop, it
 * ends with Unregister.
 */
#include "rooms/redis_fleet.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <random>

#include "rooms/fleet_keys.h"

namespace rooms {

namespace {

using Clock = std::chrono::steady_clock;

// 128 bits from the system's entropy source: ids of services started at the same moment never meet,
// and a restarted service is a new one (its old names are not its own any more).
std::string NewServiceId() {
  // Four 32-bit words give eight digits each, 32 in all. The lowest four bits come first, so the
  // word 0x1234abcd is written "dcba4321".
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = random();
    for (int k = 0; k < 8; ++k, word >>= 4) id.push_back(kDigits[word & 0xf]);
  }
  return id;
}

// The share of capacity in use, with six decimals: 50 peers of 200 give "0.250000". A capacity of
// zero counts as no load rather than dividing by zero.
std::string LoadText(const FleetLoad& load, std::size_t capacity) {
  const double share = capacity == 0 ? 0.0 : static_cast<double>(load.peers) / static_cast<double>(capacity);
  return fmt::format("{:.6f}", share);
}

}  // namespace

// The connection is built from settings_, since the parameter has been moved from by then;
// settings_ must therefore stay declared before redis_.
RedisFleet::RedisFleet(RedisFleetSettings settings)
    : settings_(std::move(settings)),
      id_(NewServiceId()),
      redis_(settings_.redis_host, settings_.redis_port, settings_.redis_timeout) {}

// The join waits for Run to finish, its Unregister included, while the members it uses still
// exist. Without a Start there is no thread to stop.
RedisFleet::~RedisFleet() {
  if (thread_.joinable()) {
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
  }
}

// The address, capacity and ports are written before the thread exists, which is why the worker
// may read them without the mutex. A port count of 0 becomes 1.
void RedisFleet::Start(std::string public_address, std::size_t capacity, std::size_t ports) {
  public_address_ = std::move(public_address);
  capacity_ = capacity;
  ports_ = std::max<std::size_t>(1, ports);
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

// The answer comes through TakeAnswers and not from this call, even when the fleet has not started
// and the refusal is already known.
void RedisFleet::Claim(Ticket ticket, const FleetPartition& partition, const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!started_) {
    answers_.push_back(Answer{ticket, NameClaim::kUnavailable});
    return;
  }
  jobs_.push_back(Job{true, ticket, fleet_keys::NameKey(partition, name)});
  wake_.notify_all();
}

void RedisFleet::Release(const FleetPartition& partition, const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!started_) return;
  jobs_.push_back(Job{false, 0, fleet_keys::NameKey(partition, name)});
  wake_.notify_all();
}

std::vector<Fleet::Answer> RedisFleet::TakeAnswers() {
  std::lock_guard lock(mutex_);
  // Leaves the list empty, so each answer is handed out once.
  return std::exchange(answers_, {});
}

void RedisFleet::ReportLoad(const FleetLoad& load) {
  std::lock_guard lock(mutex_);
  // An unchanged load neither wakes the worker nor causes an early report.
  if (load == load_) return;
  load_ = load;
  load_changed_ = true;
  wake_.notify_all();
}

// Sends the registration with the given load and returns whether Redis accepted it. When the
// registration is new or Redis no longer had it, the held names are claimed again before
// registered_ becomes true. The outcome of the sweep does not change the result.
bool RedisFleet::Beat(const FleetLoad& load) {
  std::vector<std::string> args = {id_,        std::to_string(settings_.ttl.count()),
                                   "address",  public_address_,
                                   "ports",    std::to_string(ports_),
                                   "load",     LoadText(load, capacity_),
                                   "peers",    std::to_string(load.peers),
                                   "rooms",    std::to_string(load.rooms),
                                   "capacity", std::to_string(capacity_)};
  // One more field and value for each partition with waiting rooms, after the fixed pairs.
  for (const auto& [partition, count] : load.waiting) {
    args.push_back(fleet_keys::WaitingField(partition));
    args.push_back(std::to_string(count));
  }
  const auto reply = redis_.Eval(fleet_keys::kBeatScript,
                                 {fleet_keys::ServiceKey(id_), std::string(fleet_keys::kServices)}, args);
  if (!reply || reply->error()) {
    // Warned about only on the step from registered to unregistered, so a long outage does not log
    // at every beat.
    if (registered_) {
      spdlog::warn("fleet: heartbeat to Redis at {} failed: {}", redis_.address(),
                   reply ? reply->error()->text : redis_.lastError());
    }
    registered_ = false;
    return false;
  }
  // A reply of 1 means the registration was still there; with anything else the service is treated
  // as newly registered, even if registered_ was true.
  const bool existed = reply->integer() != nullptr && *reply->integer() == 1;
  if (!registered_ || !existed) {
    spdlog::info("fleet: registered as {} at {} in Redis at {}", id_, public_address_, redis_.address());
    // Whatever Redis lost of this service's names is claimed again, or at least said to be lost.
    for (const std::string& key : held_) {
      const auto claim = redis_.Eval(fleet_keys::kClaimScript, {key, fleet_keys::NamesKey(id_)},
                                     {id_, std::string(fleet_keys::kServicePrefix)});
      if (!claim || claim->integer() == nullptr || *claim->integer() != 1)
        spdlog::warn("fleet: the room name {} is no longer this service's alone", key);
    }
  }
  registered_ = true;
  // Expired services are swept by the live ones, once a heartbeat (load reports come more often); the
  // directory never offers them in any case.
  const auto now = std::chrono::steady_clock::now();
  if (now < next_sweep_) return true;
  // Moved on before the script runs, so a failed sweep also waits a full heartbeat.
  next_sweep_ = now + settings_.heartbeat;
  if (const auto reaped =
          redis_.Eval(fleet_keys::kReapScript, {std::string(fleet_keys::kServices)},
                      {std::string(fleet_keys::kServicePrefix), std::string(fleet_keys::kNamesPrefix)});
      reaped && reaped->integer() != nullptr && *reaped->integer() > 0) {
    spdlog::info("fleet: swept {} service(s) whose heartbeat stopped", *reaped->integer());
  }
  return true;
}

void RedisFleet::Unregister() {
  if (!registered_) return;
  // Freed now rather than when the registration would expire: the names become others' at once.
  for (const std::string& key : held_)
    redis_.Eval(fleet_keys::kReleaseScript, {key, fleet_keys::NamesKey(id_)}, {id_});
  redis_.Command({"DEL", fleet_keys::ServiceKey(id_), fleet_keys::NamesKey(id_)});
  redis_.Command({"ZREM", std::string(fleet_keys::kServices), id_});
  spdlog::info("fleet: unregistered {}", id_);
}

// Each pass waits for a job, the heartbeat or a changed load, takes the work under the mutex, then
// beats if needed and handles the jobs in the order they were queued. The first pass beats at
// once, because next_beat starts at the current time.
void RedisFleet::Run(std::stop_token stop) {
  Clock::time_point next_beat = Clock::now();
  // The earliest possible time, so no report interval holds back the first report. The checks add
  // the interval to it; subtracting it from the current time would overflow.
  Clock::time_point last_beat = Clock::time_point::min();
  while (!stop.stop_requested()) {
    std::deque<Job> jobs;
    std::optional<FleetLoad> report;
    {
      std::unique_lock lock(mutex_);
      const auto due = [&] {
        const auto now = Clock::now();
        return !jobs_.empty() || now >= next_beat ||
               (load_changed_ && now >= last_beat + settings_.min_report_interval);
      };
      const auto until =
          load_changed_ ? std::min(next_beat, last_beat + settings_.min_report_interval) : next_beat;
      wake_.wait_until(lock, stop, until, due);
      if (stop.stop_requested()) break;
      // Takes the whole queue in one step, so callers of Claim and Release never wait on the mutex
      // for a Redis command.
      jobs.swap(jobs_);
      const auto now = Clock::now();
      // Checked again because a job may have ended the wait before a report was due. With a 20 ms
      // interval, a load that changes 5 ms after a beat is held for about 15 ms more.
      if (now >= next_beat || (load_changed_ && now >= last_beat + settings_.min_report_interval)) {
        report = load_;
        load_changed_ = false;
      }
    }
    // A claim needs a registration: one made under a service nobody can find would lock a code away.
    if (report || (!registered_ && !jobs.empty())) {
      std::optional<FleetLoad> load = report;
      if (!load) {
        std::lock_guard lock(mutex_);
        load = load_;
      }
      Beat(*load);
      // Counted from the end of the beat and also after a failed one, so a slow or unreachable
      // Redis does not make beats follow each other without a pause.
      last_beat = Clock::now();
      next_beat = last_beat + settings_.heartbeat;
    }
    std::vector<Answer> answers;
    for (const Job& job : jobs) {
      if (!job.claim) {
        // Forgotten even while unregistered; otherwise the next registration would claim a name
        // whose room is gone.
        held_.erase(job.key);
        if (registered_) redis_.Eval(fleet_keys::kReleaseScript, {job.key, fleet_keys::NamesKey(id_)}, {id_});
        continue;
      }
      // Stays the answer when there is no registration, no reply, or a reply that is not one of
      // the expected numbers.
      NameClaim claim = NameClaim::kUnavailable;
      if (registered_) {
        const auto reply = redis_.Eval(fleet_keys::kClaimScript, {job.key, fleet_keys::NamesKey(id_)},
                                       {id_, std::string(fleet_keys::kServicePrefix)});
        if (reply && reply->integer() != nullptr) {
          if (*reply->integer() == 1) claim = NameClaim::kGranted;
          if (*reply->integer() == 0) claim = NameClaim::kTaken;
          if (*reply->integer() == -1) registered_ = false;  // Redis lost us: the next beat registers
        }
        if (!reply) {
          spdlog::warn("fleet: cannot claim a room name in Redis at {}: {}", redis_.address(),
                       redis_.lastError());
          // The remaining claims of this batch are then answered at once instead of each waiting
          // for its own timeout.
          registered_ = false;
        }
      }
      if (claim == NameClaim::kGranted) held_.insert(job.key);
      answers.push_back(Answer{job.ticket, claim});
    }
    if (!answers.empty()) {
      // Answers are gathered during the Redis calls and added in one step, so the mutex is held
      // only for the copy.
      std::lock_guard lock(mutex_);
      answers_.insert(answers_.end(), answers.begin(), answers.end());
    }
  }
  Unregister();
}

}  // namespace rooms
