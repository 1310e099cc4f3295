#pragma once
// The game's only door to its backend: identity credentials (optionally linked to the player's social
// login) and the function client, created on first use and kept for the life of the instance. One
// invocation per call, with a text payload; the raw result goes to the caller on the main loop.
//
// Sits on an object of the first scene; the first copy survives every scene change and later copies
// remove themselves at creation. The backend's address is the profile key "cloud_server".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud.h"
#include "platform/engine.h"

namespace social {

class AWSLambda : public engine::Component {
 public:
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<AWSLambda*> sharedInstance;

  // The result callback: the result, or none when there is no instance (callers treat that as a
  // failed request).
  using Callback = std::function<void(const std::optional<engine::cloud::InvokeResult>&)>;

  // Settings (the scene may give other values). The pool's form is a region name, a colon and a
  // 36-character UUID.
  std::string IdentityPoolId = "ap-south-1:3f6c2a91-7d4e-4b8a-9c15-0e2d7b6a4f38";
  std::string RegionName = "ap-south-1";
  std::string CognitoIdentityRegionName = "ap-south-1";

  // Class-wide forms, through sharedInstance.
  static void Invoke(std::string_view functionName, std::string payload, Callback callback);
  static void AddFacebookToken(std::string_view token);
  static void RemoveFacebookToken();

  void InvokeFunction(std::string_view functionName, std::string payload, Callback callback);
  // Nothing for an empty token or when the credentials cannot be made.
  void AddFacebookLoginToken(std::string_view token);
  void RemoveFacebookLoginToken();

  // Derived values, each made on first use and then kept; null when a setting is malformed (logged).
  const std::string* Region();
  const std::string* CognitoIdentityRegion();
  std::shared_ptr<engine::cloud::IdentityCredentials> Credentials();
  engine::cloud::FunctionClient* Client();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::optional<std::string> region_;
  std::optional<std::string> cognitoIdentityRegion_;
  std::shared_ptr<engine::cloud::IdentityCredentials> credentials_;
  std::unique_ptr<engine::cloud::FunctionClient> client_;
};

// The forms of the settings.
bool IsIdentityPoolId(std::string_view text);
bool IsRegionName(std::string_view text);

}  // namespace social
