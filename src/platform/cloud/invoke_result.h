#pragma once
// The result of one function invocation: an error (the exception's message) or the function's answer.

#include <optional>
#include <string>

namespace engine::cloud {

struct InvokeResult {
  // Set when the invocation failed: no connection, a refused request (with the service's own words), a
  // failed identity.
  std::optional<std::string> exception;
  // The function's return value as the service sent it (no envelope).
  std::string payload;

  bool ok() const { return !exception.has_value(); }
};

}  // namespace engine::cloud
