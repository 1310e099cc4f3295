#pragma once
// One HTTP exchange as plain values, and the blocking call that performs it. The blocking call is for
// worker threads only (WebClient's, or a kind built on it); the main loop never waits on the network.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace engine::web {

struct WebRequest {
  std::string method = "GET";  // GET, POST or DELETE
  std::string url;             // http://host[:port]/path?query (https too)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType = "application/json";
  std::chrono::milliseconds timeout{15000};
};

struct WebResponse {
  int status = 0;  // 0 when no answer came
  std::string body;
  std::string error;  // why no answer came (bad address, no connection, timeout); empty otherwise

  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

// A request with its method, address and body (and a bearer token when `bearer` is not empty).
WebRequest MakeRequest(std::string method, std::string url, std::string body = {},
                       const std::string& bearer = {});

// Performs `request` and waits for its answer. Never throws.
WebResponse Fetch(const WebRequest& request);

}  // namespace engine::web
