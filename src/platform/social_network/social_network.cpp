#include "platform/social_network/social_network.h"

#include "platform/engine/device.h"
#include "platform/social_network/internal/graph_path.h"
#include "platform/web/web_client.h"

namespace engine::social {

namespace {

using nlohmann::json;

std::string OriginOf(std::string_view server) {
  std::string origin(server);
  if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) origin = "http://" + origin;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

// The words of a failed exchange: the network's own error text when it answered with one.
std::string FailureOf(const web::WebResponse& response) {
  if (!response.error.empty()) return response.error;
  const json answer = json::parse(response.body, nullptr, false);
  if (answer.is_object()) {
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string() && !error->get<std::string>().empty()) {
      return error->get<std::string>();
    }
  }
  return "the social network answered HTTP " + std::to_string(response.status);
}

const char* MethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Delete:
      return "DELETE";
  }
  return "GET";
}

}  // namespace

SocialNetwork& SocialNetwork::Ensure(Device& device) {
  if (auto* present = device.GetSubsystem<SocialNetwork>()) return *present;
  web::WebClient::Ensure(device);
  return device.AddSubsystem(std::make_unique<SocialNetwork>(device));
}

SocialNetwork::SocialNetwork(Device& device)
    : device_(device), self_(std::make_shared<SocialNetwork*>(this)) {}

SocialNetwork::~SocialNetwork() = default;

const std::string& SocialNetwork::UserId() const {
  static const std::string kNobody;
  return token_ ? token_->userId : kNobody;
}

void SocialNetwork::Init(std::string_view server, std::function<void()> onInitComplete) {
  origin_ = OriginOf(server);
  initialized_ = true;
  web::WebClient::Ensure(device_).RunInBackground(
      [done = std::move(onInitComplete)]() mutable -> std::function<void()> { return std::move(done); });
}

void SocialNetwork::LogIn(std::string name, std::string password,
                          std::function<void(const LoginResult&)> done) {
  web::WebClient& web = web::WebClient::Ensure(device_);
  if (!initialized_) {
    web.RunInBackground([done = std::move(done)]() mutable -> std::function<void()> {
      return [done = std::move(done)] {
        if (done) done(LoginResult{"the social network is not initialised", false, std::nullopt});
      };
    });
    return;
  }
  const std::uint64_t generation = ++generation_;
  web::WebRequest request = web::MakeRequest("POST", origin_ + "/social/login",
                                             json{{"name", name}, {"password", password}}.dump());
  web.Send(std::move(request), [weak = std::weak_ptr<SocialNetwork*>(self_), generation,
                                done = std::move(done)](const web::WebResponse& response) {
    const std::shared_ptr<SocialNetwork*> alive = weak.lock();
    if (!alive) return;
    SocialNetwork& network = **alive;
    LoginResult result;
    if (generation != network.generation_) {
      result.cancelled = true;
    } else if (!response.ok()) {
      result.error = FailureOf(response);
    } else {
      const json answer = json::parse(response.body, nullptr, false);
      const bool valid =
          answer.is_object() && answer.contains("access_token") && answer["access_token"].is_string() &&
          answer.contains("user_id") && answer["user_id"].is_string() &&
          !answer["access_token"].get<std::string>().empty() && !answer["user_id"].get<std::string>().empty();
      if (!valid) {
        result.error = "the social network's answer is not a login";
      } else {
        network.token_ = AccessToken{answer["user_id"], answer["access_token"]};
        result.accessToken = network.token_;
        network.device_.log().info("social network: logged in as user {}", network.token_->userId);
      }
    }
    if (!result.ok() && !result.cancelled) {
      network.device_.log().info("social network: login failed: {}", result.error);
    }
    if (done) done(result);
  });
}

void SocialNetwork::LogOut() {
  ++generation_;
  if (!token_) return;
  device_.log().info("social network: user {} logged out", token_->userId);
  // The network ends the token too, so a copy of it left anywhere no longer logs anyone in. The login
  // is forgotten here whatever the answer: a network out of reach must not keep a player logged in.
  if (initialized_) {
    web::WebClient::Ensure(device_).Send(
        web::MakeRequest("POST", origin_ + "/social/logout", "{}", token_->tokenString),
        [weak = std::weak_ptr<SocialNetwork*>(self_)](const web::WebResponse& response) {
          const std::shared_ptr<SocialNetwork*> alive = weak.lock();
          if (alive && !response.ok()) {
            (*alive)->device_.log().info("social network: the logout was not confirmed: {}",
                                         FailureOf(response));
          }
        });
  }
  token_.reset();
}

void SocialNetwork::API(std::string_view query, HttpMethod method,
                        std::function<void(const GraphResult&)> done) {
  web::WebClient& web = web::WebClient::Ensure(device_);
  const std::optional<std::string> path = internal::NormalizeGraphPath(query);
  std::string refusal;
  if (!initialized_ || !token_) {
    refusal = "not logged in to the social network";
  } else if (!path) {
    refusal = "not a graph path";
  }
  if (!refusal.empty()) {
    web.RunInBackground([done = std::move(done), refusal]() mutable -> std::function<void()> {
      return [done = std::move(done), refusal] {
        if (done) done(GraphResult{refusal, false, {}, nullptr});
      };
    });
    return;
  }
  const std::uint64_t generation = generation_;
  web::WebRequest request =
      web::MakeRequest(MethodName(method), origin_ + "/social/graph/" + *path, {}, token_->tokenString);
  web.Send(std::move(request), [weak = std::weak_ptr<SocialNetwork*>(self_), generation,
                                done = std::move(done)](const web::WebResponse& response) {
    const std::shared_ptr<SocialNetwork*> alive = weak.lock();
    if (!alive || !done) return;
    GraphResult result;
    if (generation != (*alive)->generation_) {
      result.cancelled = true;
    } else if (!response.ok()) {
      result.error = FailureOf(response);
    } else {
      result.rawResult = response.body;
      json answer = json::parse(response.body, nullptr, false);
      if (answer.is_object()) result.resultDictionary = std::move(answer);
    }
    done(result);
  });
}

}  // namespace engine::social
