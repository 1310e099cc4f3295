#pragma once
// Invokes backend functions: POST /functions/<name> with the payload as body and the identity's token as
// bearer, on the web client's workers; the result is delivered on the device's main loop.

#include <functional>
#include <memory>
#include <string>

#include "platform/cloud/identity_credentials.h"
#include "platform/cloud/invoke_result.h"

namespace engine {
class Device;
}

namespace engine::cloud {

class FunctionClient {
 public:
  FunctionClient(Device& device, std::shared_ptr<IdentityCredentials> credentials);

  // Sends one invocation; `done` runs on the main loop with the result. A refused token (expired) is
  // renewed once; nothing else is retried.
  void InvokeAsync(std::string functionName, std::string payload,
                   std::function<void(const InvokeResult&)> done);

  // Tells the backend to unlink the identity behind `token` (fire and forget).
  void UnlinkAsync(std::string token);

  const std::shared_ptr<IdentityCredentials>& credentials() const { return credentials_; }

 private:
  Device& device_;
  std::shared_ptr<IdentityCredentials> credentials_;
};

}  // namespace engine::cloud
