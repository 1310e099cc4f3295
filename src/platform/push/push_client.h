#pragma once
// The messaging client of a device.
//
// - CheckAndFixDependenciesAsync registers this copy with the messaging service (brevanta-cloud's push
//   routes) on the client's worker thread and calls its completion there with the status: Available,
//   or one that names what is missing (no service address, the service unreachable, registration
//   refused, an answer without a token). After Available the client keeps the registration token.
// - Token-received and message-received subscriptions may be made from any thread; their events are
//   delivered on the main loop at the start of a frame (PollEvents). A token subscriber receives the
//   current token once, and again whenever the client had to register anew. Messages are fetched only
//   while someone subscribes to them, and each message reaches each subscriber once.
// - While the game runs the client waits for messages one request at a time; a failure (service
//   down, the service busy) is retried after a delay that doubles up to a bound, and a registration the
//   service no longer knows is replaced by a new one.
// - Nothing is kept across runs: a new run registers afresh. The token is never logged; its text is
//   reachable only through RegistrationToken::text(), for a caller that has to send it somewhere.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/subsystem.h"

namespace engine {
class Device;
}

namespace engine::push {

namespace internal {
class Connection;
}

enum class DependencyStatus {
  Available,
  // No messaging client on this device (reported by callers that find none).
  UnavailableClientMissing,
  // No service address, or one that is not HOST:PORT.
  UnavailableNoService,
  UnavailableServiceUnreachable,
  UnavailableRegistrationRefused,
  // The service answered without a registration token.
  UnavailableInvalidAnswer,
};

// The status's name, e.g. "UnavailableServiceUnreachable".
std::string_view DependencyStatusName(DependencyStatus status);

// A registration token. It has no stream or format support on purpose, so it cannot slip into a log.
class RegistrationToken {
 public:
  RegistrationToken() = default;
  explicit RegistrationToken(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

struct TokenReceivedEventArgs {
  RegistrationToken Token;
};

struct Message {
  std::int64_t MessageId = 0;
  std::string From;  // the sender, one line of printable text
  std::string Text;
};

struct MessageReceivedEventArgs {
  Message message;
};

class PushClient;
using TokenReceivedHandler = std::function<void(PushClient& sender, const TokenReceivedEventArgs&)>;
using MessageReceivedHandler = std::function<void(PushClient& sender, const MessageReceivedEventArgs&)>;

struct PushOptions {
  // The delay before the first retry after a failure, doubled at each further failure up to the bound.
  std::chrono::milliseconds firstRetry{500};
  std::chrono::milliseconds maxRetry{30000};
  std::chrono::seconds connectTimeout{3};
  // How long an answer may take; beyond the longest wait the service holds a request open.
  std::chrono::seconds answerTimeout{330};
};

class PushClient final : public Subsystem {
 public:
  explicit PushClient(PushOptions options = {});
  // Ends the wait in progress and joins the worker; no handler runs afterwards.
  ~PushClient() override;
  PushClient(const PushClient&) = delete;
  PushClient& operator=(const PushClient&) = delete;

  static PushClient* Find(Device& device);

  // Registers with the service at `server` ("HOST:PORT") on the worker thread, then calls `done` there.
  // Once a check has found the service, later checks answer Available at once on the caller's thread; a
  // check made while one runs is answered with it; a check after a failed one tries again.
  void CheckAndFixDependenciesAsync(std::string server, std::function<void(DependencyStatus)> done);

  // Any thread. The id is for Unsubscribe.
  int SubscribeTokenReceived(TokenReceivedHandler handler);
  int SubscribeMessageReceived(MessageReceivedHandler handler);
  void Unsubscribe(int id);

  // Times the client has registered (a new registration replaces one the service no longer knows) and
  // failed requests since the check.
  int registrations() const;
  int failures() const;

  void PollEvents(Device& device) override;

 private:
  struct TokenSubscriber {
    int id;
    TokenReceivedHandler handler;
    int deliveredGeneration;
  };
  struct MessageSubscriber {
    int id;
    MessageReceivedHandler handler;
  };

  void Run(const std::string& server);
  void Receive(internal::Connection& connection);
  DependencyStatus Register(internal::Connection& connection);
  // Waits for `delay` or until the client stops; false when it stops.
  bool Pause(std::chrono::milliseconds delay);
  bool stopping() const;
  // `delay` stretched by up to a quarter, so copies cut off together do not all return together.
  std::chrono::milliseconds Jittered(std::chrono::milliseconds delay);

  const PushOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool checking_ = false;
  bool available_ = false;
  std::vector<std::function<void(DependencyStatus)>> completions_;
  RegistrationToken token_;
  int tokenGeneration_ = 0;
  int registrations_ = 0;
  int failures_ = 0;
  int nextId_ = 1;
  std::vector<TokenSubscriber> tokenSubscribers_;
  std::vector<MessageSubscriber> messageSubscribers_;
  std::deque<Message> received_;
  std::shared_ptr<internal::Connection> connection_;
  bool workerDone_ = true;
  std::minstd_rand jitter_{std::random_device{}()};  // the worker's only
  std::thread worker_;
};

}  // namespace engine::push
