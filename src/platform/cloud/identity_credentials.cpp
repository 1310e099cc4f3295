/*
 * Keeps one backend identity (its id, token, logins and whether the token carries them) and brings
 * it up to date on demand. AcquireToken creates an identity when no token is cached and then links
 * the logins; the other methods change only the cached state, which decides what the next
 * AcquireToken has to do. mutex_ guards that state and is released during each exchange, so the
 * main loop does not wait for the network. acquiring_ lets one worker at a time through and is
 * taken before mutex_.
 */
#include "platform/cloud/identity_credentials.h"

#include <nlohmann/json.hpp>

#include "cloud_api/functions.h"
#include "platform/cloud/internal/service_error.h"
#include "platform/web/web_request.h"

namespace engine::cloud {

IdentityCredentials::IdentityCredentials(std::string server, std::string identityPoolId)
    : identityPoolId_(std::move(identityPoolId)) {
  origin_ = server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0 ? std::move(server)
                                                                                : "http://" + server;
  while (!origin_.empty() && origin_.back() == '/') origin_.pop_back();
}

void IdentityCredentials::AddLogin(std::string_view provider, std::string_view token) {
  if (token.empty()) return;
  std::lock_guard lock(mutex_);
  auto& slot = logins_[std::string(provider)];
  // Adding the same token again keeps linked_ as it is, so it causes no new link request.
  if (slot != token) {
    slot = std::string(token);
    linked_ = false;
  }
}

std::string IdentityCredentials::RemoveLoginAndForgetIdentity(std::string_view provider) {
  std::lock_guard lock(mutex_);
  if (auto found = logins_.find(provider); found != logins_.end()) logins_.erase(found);
  // An identity that was not linked yields an empty token, which UnlinkAsync ignores.
  std::string token = linked_ ? token_ : std::string();
  identityId_.clear();
  token_.clear();
  linked_ = false;
  return token;
}

void IdentityCredentials::ClearIdentityCache() {
  std::lock_guard lock(mutex_);
  identityId_.clear();
  token_.clear();
  linked_ = false;
}

std::string IdentityCredentials::identityId() const {
  std::lock_guard lock(mutex_);
  return identityId_;
}

void IdentityCredentials::DiscardToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  // Another worker may have renewed the token while the refused request was in flight; a newer one
  // must survive.
  if (token_ == token) {
    identityId_.clear();
    token_.clear();
    linked_ = false;
  }
}

std::optional<std::string> IdentityCredentials::AcquireToken(std::string& error) {
  std::lock_guard acquiring(acquiring_);
  std::string token;
  std::map<std::string, std::string, std::less<>> logins;
  {
    std::lock_guard lock(mutex_);
    if (!token_.empty() && (linked_ || logins_.empty())) return token_;
    token = token_;
    logins = logins_;
  }
  if (token.empty()) {
    const web::WebResponse created =
        web::Fetch(web::MakeRequest("POST", origin_ + std::string(cloud_api::kIdentityRoute), "{}"));
    // With exceptions off, a body that is not JSON gives a value that fails is_object below.
    const nlohmann::json answer = nlohmann::json::parse(created.body, nullptr, false);
    if (!created.ok() || !answer.is_object() || !answer.contains("token") || !answer["token"].is_string() ||
        !answer.contains("identityId") || !answer["identityId"].is_string()) {
      error = "no identity from the cloud service: " + internal::ServiceError(created);
      return std::nullopt;
    }
    token = answer["token"];
    std::lock_guard lock(mutex_);
    identityId_ = answer["identityId"];
    token_ = token;
    linked_ = false;
    // This reads the live logins, not the copy: logins removed while the identity was being
    // created are not linked.
    if (logins_.empty()) return token;
  }
  if (!logins.empty()) {
    nlohmann::json request = {{"logins", logins}};
    const web::WebResponse linked = web::Fetch(web::MakeRequest(
        "POST", origin_ + std::string(cloud_api::kIdentityLinkRoute), request.dump(), token));
    const nlohmann::json answer = nlohmann::json::parse(linked.body, nullptr, false);
    if (!linked.ok() || !answer.is_object() || !answer.contains("token") || !answer["token"].is_string()) {
      // A token the service no longer accepts is dropped, so the next invocation starts afresh.
      if (linked.status == 401) DiscardToken(token);
      error = "the social login could not be linked: " + internal::ServiceError(linked);
      return std::nullopt;
    }
    token = answer["token"];
    std::lock_guard lock(mutex_);
    // The login may have changed while the link was on its way; then the next call links again.
    if (logins_ == logins) {
      token_ = token;
      linked_ = true;
    }
  }
  // If the logins changed meanwhile, this caller still gets its linked token, but it is not
  // cached.
  return token;
}

}  // namespace engine::cloud
