#pragma once
// The words of a failed exchange with the backend: the service's own error text when it answered.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/web/web_request.h"

namespace engine::cloud::internal {

inline std::string ServiceError(const web::WebResponse& response) {
  if (!response.error.empty()) return response.error;
  const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
  std::string text = "HTTP " + std::to_string(response.status);
  if (answer.is_object() && answer.contains("error") && answer["error"].is_string()) {
    text += ": " + answer["error"].get<std::string>();
  }
  return text;
}

}  // namespace engine::cloud::internal
