// Where push messaging keeps its registrations and messages. The service keeps nothing of them in
// memory that it could not read again, so the push command (another process) and several instances can
// share one store.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

struct PushMessage {
  std::int64_t id = 0;  // increasing, never reused
  std::string from;
  std::string text;
  std::int64_t sent = 0;  // unix seconds
};

// What a registered copy has not acknowledged yet.
struct PushBacklog {
  std::vector<PushMessage> messages;  // oldest first
  // The newest message id in the store when it was read: nothing newer than this was left out, so a
  // copy with no messages waits for a message beyond it.
  std::int64_t horizon = 0;
};

// Every operation is durable when it returns; a failure of the store throws std::runtime_error.
class PushStore {
 public:
  virtual ~PushStore() = default;

  // Registers a copy by the hash of its token. It receives the messages sent from now on.
  virtual void Register(std::string_view tokenHash, std::int64_t now) = 0;
  // For the registration of `tokenHash` used since `idleSince`: records that the copy has every message
  // up to `acknowledged` (never moving back, never beyond what was sent) and returns at most `max` of the
  // messages after that. Nullopt when no such registration is live.
  virtual std::optional<PushBacklog> Poll(std::string_view tokenHash, std::int64_t acknowledged,
                                          std::int64_t now, std::int64_t idleSince, std::size_t max) = 0;
  // Stores a message for every registered copy; its id.
  virtual std::int64_t Send(std::string_view from, std::string_view text, std::int64_t now) = 0;
  // The id of the newest message ever sent (0 before the first).
  virtual std::int64_t LatestMessageId() = 0;
  // Forgets registrations unused since `idleSince`, messages sent before `keepSince` and all but the
  // `maxMessages` newest.
  virtual void Prune(std::int64_t idleSince, std::int64_t keepSince, std::int64_t maxMessages) = 0;
  // Waits at most `longest` for a message that any process may have sent; true once it may be there (or
  // the wait ended). False at once when the store cannot tell, and the caller looks again after a pause
  // of its own.
  virtual bool AwaitSend(std::chrono::milliseconds /*longest*/) { return false; }
};

}  // namespace cloud
