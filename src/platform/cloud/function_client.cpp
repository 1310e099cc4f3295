/*
 * Turns a function name and payload into an authorised POST and the answer into an InvokeResult.
 * InvokeAsync moves all it needs into a background job. The job blocks in InvokeNow, which takes a
 * token from the shared IdentityCredentials and fetches, and then returns a closure that hands the
 * result to the callback. UnlinkAsync skips that path and posts with the token it is given.
 */
#include "platform/cloud/function_client.h"

#include <cctype>

#include "cloud_api/functions.h"
#include "platform/cloud/internal/service_error.h"
#include "platform/web/web_client.h"

namespace engine::cloud {

FunctionClient::FunctionClient(Device& device, std::shared_ptr<IdentityCredentials> credentials)
    : device_(device), credentials_(std::move(credentials)) {}

namespace {

// A function name travels in the path, so it is held to the characters function names use.
bool IsFunctionName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (const char c : name) {
    // The cast matters: isalnum is undefined for a negative char, which a byte of UTF-8 text can
    // be.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

InvokeResult InvokeNow(IdentityCredentials& credentials, const std::string& name,
                       const std::string& payload) {
  if (!IsFunctionName(name)) return InvokeResult{"not a function name: " + name, {}};
  // Makes at most two requests: a 401 on attempt 0 continues, a second 401 falls through to the
  // error return.
  for (int attempt = 0;; ++attempt) {
    std::string error;
    const std::optional<std::string> token = credentials.AcquireToken(error);
    if (!token) return InvokeResult{error, {}};
    web::WebResponse response = web::Fetch(
        web::MakeRequest("POST", credentials.serverOrigin() + std::string(cloud_api::kFunctionsRoute) + name,
                         payload, *token));
    if (response.status == 401 && attempt == 0) {
      // An expired token: renew the identity once and try again.
      credentials.DiscardToken(*token);
      continue;
    }
    if (!response.ok()) return InvokeResult{internal::ServiceError(response), {}};
    return InvokeResult{std::nullopt, std::move(response.body)};
  }
}

}  // namespace

void FunctionClient::InvokeAsync(std::string functionName, std::string payload,
                                 std::function<void(const InvokeResult&)> done) {
  // The job holds its own shared_ptr to the credentials, so they outlive this client if it is
  // destroyed during the call.
  web::WebClient::Ensure(device_).RunInBackground(
      [credentials = credentials_, name = std::move(functionName), payload = std::move(payload),
       done = std::move(done)]() mutable -> std::function<void()> {
        InvokeResult result = InvokeNow(*credentials, name, payload);
        return [result = std::move(result), done = std::move(done)] {
          if (done) done(result);
        };
      });
}

void FunctionClient::UnlinkAsync(std::string token) {
  if (token.empty()) return;
  web::WebClient::Ensure(device_).Send(
      web::MakeRequest("POST", credentials_->serverOrigin() + std::string(cloud_api::kIdentityUnlinkRoute),
                       "{}", token),
      nullptr);
}

}  // namespace engine::cloud
