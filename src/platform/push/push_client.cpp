#include "platform/push/push_client.h"

#include <nlohmann/json.hpp>

#include "platform/engine/device.h"
#include "platform/push/internal/connection.h"

namespace engine::push {

namespace {

constexpr std::size_t kMaxTokenChars = 256;

// The sender goes into logs: a control character from the wire must not start a line of its own.
std::string Printable(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

// The messages of an answer, or nullopt when it is not one.
std::optional<std::vector<Message>> ReadMessages(const std::string& body) {
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) return std::nullopt;
  const auto list = answer.find("messages");
  if (list == answer.end() || !list->is_array()) return std::nullopt;
  std::vector<Message> messages;
  for (const nlohmann::json& item : *list) {
    if (!item.is_object()) return std::nullopt;
    const auto id = item.find("id");
    const auto from = item.find("from");
    const auto text = item.find("text");
    if (id == item.end() || !id->is_number_integer() || from == item.end() || !from->is_string() ||
        text == item.end() || !text->is_string()) {
      return std::nullopt;
    }
    messages.push_back(
        Message{id->get<std::int64_t>(), Printable(from->get<std::string>()), text->get<std::string>()});
  }
  return messages;
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableClientMissing:
      return "UnavailableClientMissing";
    case DependencyStatus::UnavailableNoService:
      return "UnavailableNoService";
    case DependencyStatus::UnavailableServiceUnreachable:
      return "UnavailableServiceUnreachable";
    case DependencyStatus::UnavailableRegistrationRefused:
      return "UnavailableRegistrationRefused";
    case DependencyStatus::UnavailableInvalidAnswer:
      return "UnavailableInvalidAnswer";
  }
  return "UnavailableOther";
}

PushClient::PushClient(PushOptions options) : options_(options) {}

PushClient::~PushClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A request may be between its start and its socket when interrupted, so cut it short until the
  // worker has noticed.
  for (;;) {
    std::shared_ptr<internal::Connection> connection;
    {
      std::unique_lock lock(mutex_);
      if (workerDone_) break;
      connection = connection_;
    }
    if (connection) connection->Interrupt();
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return workerDone_; });
  }
  if (worker_.joinable()) worker_.join();
}

PushClient* PushClient::Find(Device& device) {
  return device.GetSubsystem<PushClient>();
}

void PushClient::CheckAndFixDependenciesAsync(std::string server,
                                              std::function<void(DependencyStatus)> done) {
  bool found = false;
  {
    std::unique_lock lock(mutex_);
    found = available_;
    if (!found) {
      completions_.push_back(std::move(done));
      if (checking_ || stopping_) return;
      checking_ = true;
      workerDone_ = false;
    }
  }
  if (found) {
    if (done) done(DependencyStatus::Available);
    return;
  }
  if (worker_.joinable()) worker_.join();  // a check that failed
  worker_ = std::thread([this, server = std::move(server)] {
    Run(server);
    {
      std::lock_guard lock(mutex_);
      workerDone_ = true;
    }
    wake_.notify_all();
  });
}

int PushClient::SubscribeTokenReceived(TokenReceivedHandler handler) {
  std::lock_guard lock(mutex_);
  const int id = nextId_++;
  tokenSubscribers_.push_back(TokenSubscriber{id, std::move(handler), 0});
  return id;
}

int PushClient::SubscribeMessageReceived(MessageReceivedHandler handler) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    messageSubscribers_.push_back(MessageSubscriber{id, std::move(handler)});
  }
  wake_.notify_all();
  return id;
}

void PushClient::Unsubscribe(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(tokenSubscribers_, [id](const TokenSubscriber& s) { return s.id == id; });
  std::erase_if(messageSubscribers_, [id](const MessageSubscriber& s) { return s.id == id; });
}

int PushClient::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

int PushClient::failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

void PushClient::PollEvents(Device& /*device*/) {
  std::vector<std::pair<int, TokenReceivedHandler>> tokenCalls;
  TokenReceivedEventArgs tokenArgs;
  std::vector<std::pair<int, MessageReceivedHandler>> messageCalls;
  std::deque<Message> messages;
  {
    std::lock_guard lock(mutex_);
    if (!token_.empty()) {
      for (TokenSubscriber& subscriber : tokenSubscribers_) {
        if (subscriber.deliveredGeneration == tokenGeneration_) continue;
        subscriber.deliveredGeneration = tokenGeneration_;
        tokenCalls.emplace_back(subscriber.id, subscriber.handler);
      }
      tokenArgs.Token = token_;
    }
    messages.swap(received_);
    if (!messages.empty()) {
      for (const MessageSubscriber& subscriber : messageSubscribers_)
        messageCalls.emplace_back(subscriber.id, subscriber.handler);
    }
  }
  // Handlers run without the lock (one may unsubscribe); one removed meanwhile is skipped.
  const auto stillSubscribed = [this](int id) {
    std::lock_guard lock(mutex_);
    return std::any_of(tokenSubscribers_.begin(), tokenSubscribers_.end(),
                       [id](const TokenSubscriber& s) { return s.id == id; }) ||
           std::any_of(messageSubscribers_.begin(), messageSubscribers_.end(),
                       [id](const MessageSubscriber& s) { return s.id == id; });
  };
  for (auto& [id, handler] : tokenCalls) {
    if (handler && stillSubscribed(id)) handler(*this, tokenArgs);
  }
  for (const Message& message : messages) {
    const MessageReceivedEventArgs args{message};
    for (auto& [id, handler] : messageCalls) {
      if (handler && stillSubscribed(id)) handler(*this, args);
    }
  }
}

bool PushClient::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool PushClient::Pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, delay, [&] { return stopping_; });
}

std::chrono::milliseconds PushClient::Jittered(std::chrono::milliseconds delay) {
  std::uniform_int_distribution<std::int64_t> stretch(0, delay.count() / 4);
  return delay + std::chrono::milliseconds(stretch(jitter_));
}

void PushClient::Run(const std::string& server) {
  std::shared_ptr<internal::Connection> connection =
      internal::Connection::Create(server, options_.connectTimeout, options_.answerTimeout);
  DependencyStatus status = DependencyStatus::UnavailableNoService;
  if (connection) {
    {
      std::lock_guard lock(mutex_);
      connection_ = connection;
    }
    status = Register(*connection);
  }
  std::vector<std::function<void(DependencyStatus)>> completions;
  {
    std::lock_guard lock(mutex_);
    checking_ = false;
    available_ = status == DependencyStatus::Available;
    completions.swap(completions_);
  }
  for (auto& done : completions) {
    if (done) done(status);
  }
  if (status == DependencyStatus::Available) Receive(*connection);
}

DependencyStatus PushClient::Register(internal::Connection& connection) {
  const internal::Answer answer = connection.Post("/push/registrations");
  if (answer.status == 0) return DependencyStatus::UnavailableServiceUnreachable;
  if (answer.status != 200) return DependencyStatus::UnavailableRegistrationRefused;
  const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
  const auto token = body.is_object() ? body.find("token") : body.end();
  if (!body.is_object() || token == body.end() || !token->is_string() ||
      token->get_ref<const std::string&>().empty() ||
      token->get_ref<const std::string&>().size() > kMaxTokenChars) {
    return DependencyStatus::UnavailableInvalidAnswer;
  }
  std::lock_guard lock(mutex_);
  token_ = RegistrationToken(token->get<std::string>());
  ++tokenGeneration_;
  ++registrations_;
  return DependencyStatus::Available;
}

void PushClient::Receive(internal::Connection& connection) {
  // The newest message received: the acknowledgement sent with each request, and what makes a message
  // answered twice (its answer lost on the way) reach the game once.
  std::int64_t received = 0;
  std::chrono::milliseconds delay = options_.firstRetry;
  for (;;) {
    std::string token;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !messageSubscribers_.empty(); });
      if (stopping_) return;
      token = token_.text();
    }
    const internal::Answer answer = connection.Get("/push/messages?after=" + std::to_string(received), token);
    if (stopping()) return;
    std::chrono::milliseconds pause{0};
    if (answer.status == 200) {
      if (std::optional<std::vector<Message>> messages = ReadMessages(answer.body)) {
        std::lock_guard lock(mutex_);
        for (Message& message : *messages) {
          if (message.MessageId <= received) continue;
          received = message.MessageId;
          received_.push_back(std::move(message));
        }
        delay = options_.firstRetry;
        continue;
      }
    } else if (answer.status == 401) {
      // The service no longer knows this registration (it expired, or the service's store is new): a new
      // one starts from the service's newest message, whose ids may have begun again.
      if (Register(connection) == DependencyStatus::Available) {
        received = 0;
        delay = options_.firstRetry;
        continue;
      }
    }
    {
      std::lock_guard lock(mutex_);
      ++failures_;
    }
    pause = Jittered(delay);
    if (answer.retryAfterSeconds)
      pause = std::max(pause, std::chrono::milliseconds(*answer.retryAfterSeconds * 1000));
    delay = std::min(delay * 2, options_.maxRetry);
    if (!Pause(pause)) return;
  }
}

}  // namespace engine::push
