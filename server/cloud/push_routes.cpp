// Push messaging: a running copy of the game registers and then waits for its messages, one request
// held open at a time; the operator sends a message to every registered copy.
#include <charconv>

#include "cloud/base64url.h"
#include "cloud/internal/context.h"
#include "cloud/internal/push_service.h"
#include "cloud/push_text.h"
#include "cloud/push_token.h"

namespace cloud::internal {

namespace {

// A registration token is 43 characters; anything much longer is not one.
constexpr std::size_t kMaxTokenChars = 128;
// What a refused copy is told to wait before it asks again.
constexpr const char* kRetryAfterSeconds = "5";

// Reads the `after` parameter; a missing one counts as 0, nothing acknowledged. The number must
// fill the whole text: "12" gives 12, while "12x", "-1", an empty value and one too large for 64
// bits give nullopt.
std::optional<std::int64_t> Acknowledged(const httplib::Request& req) {
  if (!req.has_param("after")) return 0;
  const std::string text = req.get_param_value("after");
  std::int64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value < 0)
    return std::nullopt;
  return value;
}

// Invalid UTF-8 in a stored message is replaced in the output, because the default `dump` would
// throw on it. An empty backlog still answers 200, with an empty list.
void ReplyBacklog(httplib::Response& res, const PushBacklog& backlog) {
  nlohmann::json messages = nlohmann::json::array();
  for (const PushMessage& message : backlog.messages) {
    messages.push_back(
        {{"id", message.id}, {"from", message.from}, {"text", message.text}, {"sent", message.sent}});
  }
  res.status = 200;
  res.set_content(nlohmann::json{{"messages", std::move(messages)}}.dump(
                      -1, ' ', false, nlohmann::json::error_handler_t::replace),
                  "application/json");
}

// Holds a place among the waiting requests for as long as the object lives, so every return and
// every exception gives it back.
class Seat {
 public:
  Seat(PushService& push, std::string address) : push_(push), address_(std::move(address)) {
    taken_ = push_.TakeSeat(address_);
  }
  ~Seat() {
    // A refused seat was never counted, so leaving it would take away the count of another
    // request.
    if (taken_) push_.LeaveSeat(address_);
  }
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;
  bool taken() const { return taken_; }

 private:
  PushService& push_;
  std::string address_;
  bool taken_ = false;
};

}  // namespace

// The handlers keep references to `context` and `push`, so both must outlive the server's use of
// these routes.
void InstallPushRoutes(httplib::Server& server, Context& context, PushService& push) {
  server.Post("/push/registrations", [&context, &push](const httplib::Request& req, httplib::Response& res) {
    if (!context.creators.Allow(req.remote_addr)) return Refuse(res, 429, "too many requests");
    const std::string token = NewPushToken();
    // The store gets only the hash; the token itself goes out in this reply, and later requests
    // are matched by hashing what they present.
    push.store().Register(HashPushToken(token), push.clock().NowSeconds());
    Reply(res, 200, nlohmann::json{{"token", token}, {"wait", push.settings().wait.count()}});
  });

  server.Get("/push/messages", [&context, &push](const httplib::Request& req, httplib::Response& res) {
    const std::string token = BearerToken(req);
    if (token.empty() || token.size() > kMaxTokenChars) {
      return Refuse(res, 401, "a registration token is required");
    }
    const std::optional<std::int64_t> acknowledged = Acknowledged(req);
    if (!acknowledged) return Refuse(res, 400, "after must be a message id");
    const std::string hash = HashPushToken(token);
    // The allowance is counted per registration and not per address, so copies behind one shared
    // address do not use up each other's.
    if (!context.callers.Allow("push:" + Base64UrlEncode(hash))) return Refuse(res, 429, "too many requests");

    // Used before and after the wait. The clock is read on each call, so the second poll records
    // the later time and moves the idle cutoff along with it.
    const auto poll = [&]() {
      const std::int64_t now = push.clock().NowSeconds();
      return push.store().Poll(hash, *acknowledged, now, now - push.settings().registration_idle.count(),
                               push.settings().max_batch);
    };
    std::optional<PushBacklog> backlog = poll();
    if (!backlog) return Refuse(res, 401, "the registration is not known; register again");
    // A copy with messages due is answered at once and needs no seat; only an empty backlog leads
    // to waiting.
    if (backlog->messages.empty()) {
      Seat seat(push, req.remote_addr);
      if (!seat.taken()) {
        res.set_header("Retry-After", kRetryAfterSeconds);
        return Refuse(res, 503, "too many copies are waiting for messages; try again later");
      }
      // The horizon comes from the first poll, so a message sent between that poll and this wait
      // is not slept through. With horizon 7 and message 8 already published, the wait returns
      // immediately.
      push.WaitBeyond(backlog->horizon);
      // The wait does not say why it ended, so the store is asked again. After a timeout the list
      // may still be empty, and the registration may have been dropped meanwhile.
      backlog = poll();
      if (!backlog) return Refuse(res, 401, "the registration is not known; register again");
    }
    ReplyBacklog(res, *backlog);
  });

  server.Post("/push/messages", [&push](const httplib::Request& req, httplib::Response& res) {
    const std::string key = BearerToken(req);
    if (key.empty()) return Refuse(res, 401, "the operator key is required");
    if (!SameSecret(key, push.operatorKey())) return Refuse(res, 401, "the operator key is not valid");
    const std::optional<nlohmann::json> body = ParseObject(req.body, res, "the message");
    if (!body) return;
    const std::optional<std::string> from = TextMember(*body, "from", std::string::npos);
    const std::optional<std::string> text = TextMember(*body, "text", std::string::npos);
    if (!HasExactly(*body, {"from", "text"}) || !from || !text) {
      return Refuse(res, 400, "the message must be {\"from\": \"<sender>\", \"text\": \"<text>\"}");
    }
    if (const std::optional<std::string> refusal = RefusePushMessage(*from, *text, push.settings())) {
      return Refuse(res, 400, *refusal);
    }
    // The message must be in the store before `Published` wakes the waiting requests, since they
    // poll the store for it straight away.
    const std::int64_t id = push.store().Send(*from, *text, push.clock().NowSeconds());
    push.Prune();
    push.Published(id);
    Reply(res, 200, nlohmann::json{{"id", id}});
  });
}

}  // namespace cloud::internal
