#pragma once
// The game's identity at the backend. The identity and its token are fetched on first use and cached;
// a social login added here is linked to the identity before the next invocation, after the backend has
// verified it with the social network. Removing the login unlinks it and forgets the cached identity,
// so the next invocation starts as a new unauthenticated identity.
//
// Thread-safe: the game changes logins on the main loop while invocations use the token on workers.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine::cloud {

// The provider key under which a social-network login is linked.
inline constexpr std::string_view kSocialLoginProvider = "graph.facebook.com";

class IdentityCredentials {
 public:
  // `server` is the backend's address, "host:port" or an http(s) origin.
  IdentityCredentials(std::string server, std::string identityPoolId);

  const std::string& identityPoolId() const { return identityPoolId_; }
  const std::string& serverOrigin() const { return origin_; }

  // An empty token is ignored.
  void AddLogin(std::string_view provider, std::string_view token);
  // Drops the login; the backend is told to unlink on a worker when an identity exists. Returns the
  // identity's token to unlink with (empty when there is none) and forgets the identity.
  std::string RemoveLoginAndForgetIdentity(std::string_view provider);
  void ClearIdentityCache();

  // The cached identity id, empty before the first invocation or after it was forgotten.
  std::string identityId() const;

  // Worker threads only: a bearer token for an invocation, fetching or linking the identity first when
  // needed (blocking). Nullopt with `error` when the backend could not be reached or refused.
  std::optional<std::string> AcquireToken(std::string& error);
  // Worker threads only: forgets `token` when it is still the cached one (the backend refused it as
  // expired), so the next AcquireToken starts afresh.
  void DiscardToken(const std::string& token);

 private:
  std::string identityPoolId_;
  std::string origin_;
  mutable std::mutex mutex_;
  // Held while a worker fetches or links, so two invocations in flight share one identity.
  std::mutex acquiring_;
  std::string identityId_;
  std::string token_;
  std::map<std::string, std::string, std::less<>> logins_;
  bool linked_ = false;  // the identity carries `logins_`
};

}  // namespace engine::cloud
