#pragma once
// The device's saves of the cloud record, sent one after another in the order the hooks made them.
//
// Every save carries the whole record, and the backend keeps the last one it receives. Two saves in
// flight at once (a match's coin reward and its XP, made in the same frame) could arrive in either
// order, and an older record arriving last would take back the newer XP or balance. So each save waits
// for the answer to the one before it; each is still one request, and none is retried or merged.

#include <deque>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace social {

class CloudUploads : public std::enable_shared_from_this<CloudUploads> {
 public:
  static CloudUploads& For(engine::Device& device);

  explicit CloudUploads(engine::Device& device) : device_(device) {}

  // Sends `payload` (the envelope of a save for `userId`) once the saves before it are answered. A
  // failure is logged as a warning naming the user.
  void Send(std::string userId, std::string payload);

  // Saves made and not answered yet, the one in flight included.
  std::size_t pending() const { return queue_.size(); }

 private:
  struct Upload {
    std::string userId;
    std::string payload;
  };

  void SendFront();
  void OnAnswered(const std::optional<std::string>& error);

  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<std::shared_ptr<CloudUploads>> uploads_;

  engine::Device& device_;
  std::deque<Upload> queue_;  // the front one is in flight
};

}  // namespace social
