/*
 * Checks the cloud settings, builds the credentials and the function client from them on demand,
 * and passes invocations and login changes to those two objects. The static forms go through the
 * per-device slot that Awake fills and OnDestroy clears. Client needs Credentials and Region, and
 * Credentials needs CognitoIdentityRegion, so one malformed setting stops the chain with a null. A
 * null is not cached, so the next call checks the settings again.
 */
#include "social/aws_lambda.h"

#include <cctype>

#include "core/profile_keys.h"
#include "platform/web.h"

namespace social {

namespace {

bool IsHex(char c) {
  // The cast is needed because isxdigit is undefined for negative values, which a plain char
  // holding a non-ASCII byte can have.
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool IsRegionName(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (const char c : text) {
    if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) &&
        c != '-') {
      return false;
    }
  }
  return true;
}

bool IsIdentityPoolId(std::string_view text) {
  const std::size_t colon = text.find(':');
  // A region name cannot hold a colon, so splitting at the first one is enough: a second colon
  // lands in the UUID part and fails there.
  if (colon == std::string_view::npos || !IsRegionName(text.substr(0, colon))) return false;
  const std::string_view uuid = text.substr(colon + 1);
  if (uuid.size() != 36) return false;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // Hyphens at these indexes give groups of 8, 4, 4, 4 and 12 characters, 36 in all. Hex digits
    // of either case are accepted elsewhere.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? uuid[i] != '-' : !IsHex(uuid[i])) return false;
  }
  return true;
}

void AWSLambda::Awake() {
  AWSLambda*& holder = sharedInstance.Get();
  if (holder && holder != this) {
    // A later copy returns before it touches the slot, so the first instance stays reachable.
    device().DestroyImmediate(gameObject());
    return;
  }
  holder = this;
  device().DontDestroyOnLoad(gameObject());
}

void AWSLambda::OnDestroy() {
  AWSLambda*& holder = sharedInstance.Get();
  // The comparison keeps a duplicate's destruction from emptying the slot of the surviving
  // instance.
  if (holder == this) holder = nullptr;
}

void AWSLambda::Start() {
  // The main-loop dispatcher of the results: the device's web client.
  engine::web::WebClient::Ensure(device());
}

void AWSLambda::Invoke(std::string_view functionName, std::string payload, Callback callback) {
  AWSLambda* lambda = sharedInstance;
  if (!lambda) {
    // This answer comes before Invoke returns, so callers must cope with a callback that runs
    // inside their own call.
    if (callback) callback(std::nullopt);
    return;
  }
  lambda->InvokeFunction(functionName, std::move(payload), std::move(callback));
}

void AWSLambda::AddFacebookToken(std::string_view token) {
  if (AWSLambda* lambda = sharedInstance) lambda->AddFacebookLoginToken(token);
}

void AWSLambda::RemoveFacebookToken() {
  if (AWSLambda* lambda = sharedInstance) lambda->RemoveFacebookLoginToken();
}

const std::string* AWSLambda::Region() {
  if (!region_) {
    if (!IsRegionName(RegionName)) {
      device().log().warn("AWSLambda: the region name '{}' is not a region", RegionName);
      return nullptr;
    }
    region_ = RegionName;
  }
  // The pointer refers to the kept member, so it must not outlive this instance. Once the member
  // is filled, later changes to RegionName have no effect.
  return &*region_;
}

const std::string* AWSLambda::CognitoIdentityRegion() {
  if (!cognitoIdentityRegion_) {
    if (!IsRegionName(CognitoIdentityRegionName)) {
      device().log().warn("AWSLambda: the identity region name '{}' is not a region",
                          CognitoIdentityRegionName);
      return nullptr;
    }
    cognitoIdentityRegion_ = CognitoIdentityRegionName;
  }
  return &*cognitoIdentityRegion_;
}

std::shared_ptr<engine::cloud::IdentityCredentials> AWSLambda::Credentials() {
  if (!credentials_) {
    if (!CognitoIdentityRegion()) return nullptr;
    if (!IsIdentityPoolId(IdentityPoolId)) {
      device().log().warn("AWSLambda: '{}' is not an identity pool id (region:uuid)", IdentityPoolId);
      return nullptr;
    }
    const std::string server = core::profile::GetString(device().prefs(), core::profile::CLOUD_SERVER);
    credentials_ = std::make_shared<engine::cloud::IdentityCredentials>(server, IdentityPoolId);
  }
  return credentials_;
}

engine::cloud::FunctionClient* AWSLambda::Client() {
  if (!client_) {
    std::shared_ptr<engine::cloud::IdentityCredentials> credentials = Credentials();
    if (!credentials || !Region()) return nullptr;
    // The client shares the credentials object kept in credentials_, so a login added later
    // reaches the object the client already holds.
    client_ = std::make_unique<engine::cloud::FunctionClient>(device(), std::move(credentials));
  }
  return client_.get();
}

void AWSLambda::InvokeFunction(std::string_view functionName, std::string payload, Callback callback) {
  // The transport is the engine's own web client, selected again for every call.
  engine::web::WebClient::Ensure(device());
  engine::cloud::FunctionClient* client = Client();
  if (!client) {
    if (callback) callback(engine::cloud::InvokeResult{"the cloud client could not be made", {}});
    return;
  }
  client->InvokeAsync(std::string(functionName), std::move(payload),
                      [callback = std::move(callback)](const engine::cloud::InvokeResult& result) {
                        if (callback) callback(result);
                      });
}

void AWSLambda::AddFacebookLoginToken(std::string_view token) {
  if (token.empty()) return;
  std::shared_ptr<engine::cloud::IdentityCredentials> credentials = Credentials();
  if (!credentials) return;
  credentials->AddLogin(engine::cloud::kSocialLoginProvider, token);
}

void AWSLambda::RemoveFacebookLoginToken() {
  std::shared_ptr<engine::cloud::IdentityCredentials> credentials = Credentials();
  if (!credentials) return;
  // The login is removed first because that call returns the token UnlinkAsync needs. Without a
  // client the local removal still stands, but no unlink request is sent.
  std::string token = credentials->RemoveLoginAndForgetIdentity(engine::cloud::kSocialLoginProvider);
  if (engine::cloud::FunctionClient* client = Client()) client->UnlinkAsync(std::move(token));
}

}  // namespace social
