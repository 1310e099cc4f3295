#pragma once
// The device's social-network client and the one place that knows who is logged in.
//
// A login is a name and a password (a new name creates its account); the network answers with the
// user id and an access token, which this client keeps in memory only: a new run starts logged out.
// The token is a secret and never reaches the log. Graph requests carry it as a bearer token.
//
// Every answer runs on the main loop at the start of a frame (the web client's delivery), never inside
// the call that asked for it. Login state changes only on the main loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/subsystem.h"

namespace engine {

class Device;

namespace social {

struct AccessToken {
  std::string userId;
  // A secret: shown to nobody, logged nowhere.
  std::string tokenString;
};

struct LoginResult {
  // Why the login failed, in the network's own words when it answered ("wrong name or password");
  // empty on success and when cancelled.
  std::string error;
  // A logout or a newer login overtook this one; the login state is as they left it.
  bool cancelled = false;
  // Set on success.
  std::optional<AccessToken> accessToken;

  bool ok() const { return error.empty() && !cancelled && accessToken.has_value(); }
};

enum class HttpMethod { Get, Post, Delete };

struct GraphResult {
  // Why the request failed; empty on success.
  std::string error;
  // The login it was sent with ended before the answer came.
  bool cancelled = false;
  std::string rawResult;
  // The answer when it is a JSON object; null otherwise.
  nlohmann::json resultDictionary;

  bool ok() const { return error.empty() && !cancelled; }
};

class SocialNetwork final : public Subsystem {
 public:
  // The device's client, added on first use (with the web client it runs on).
  static SocialNetwork& Ensure(Device& device);

  explicit SocialNetwork(Device& device);
  ~SocialNetwork() override;
  SocialNetwork(const SocialNetwork&) = delete;
  SocialNetwork& operator=(const SocialNetwork&) = delete;

  // The network's address ("host:port" or an http(s) origin). `onInitComplete` runs on the main loop.
  // Initialising again only changes the address; a login stays.
  void Init(std::string_view server, std::function<void()> onInitComplete);
  bool IsInitialized() const { return initialized_; }
  const std::string& serverOrigin() const { return origin_; }

  bool IsLoggedIn() const { return token_.has_value(); }
  // Empty when nobody is logged in.
  const std::string& UserId() const;
  const std::optional<AccessToken>& CurrentAccessToken() const { return token_; }

  // Logs in as `name`; replaces a present login once the network accepts. Refused at once (on the next
  // frame) before Init.
  void LogIn(std::string name, std::string password, std::function<void(const LoginResult&)> done);
  // Forgets the login now and asks the network to end its access token; answers still on the way for
  // the login arrive cancelled.
  void LogOut();

  // A graph request such as "me?fields=first_name" or "/42/picture?type=square&redirect=false", sent
  // with the current login. Refused (on the next frame) without a login or for a path that is not a
  // graph path.
  void API(std::string_view query, HttpMethod method, std::function<void(const GraphResult&)> done);

 private:
  Device& device_;
  bool initialized_ = false;
  std::string origin_;
  std::optional<AccessToken> token_;
  // Counts logins and logouts, so an answer can tell whether its login is still the current one.
  std::uint64_t generation_ = 0;
  // Answers hold this weakly: one that arrives after the client is gone is dropped.
  std::shared_ptr<SocialNetwork*> self_;
};

}  // namespace social
}  // namespace engine
