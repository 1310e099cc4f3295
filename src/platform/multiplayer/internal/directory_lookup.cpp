/*
 * Asks a directory over HTTP for the address of a room service without blocking the main loop. The
 * constructor starts a detached thread that makes the request, and Poll returns nothing until the
 * answer is ready. Thread and lookup share ownership of the flag and the answer, so either may
 * finish first.
 */
#include "platform/multiplayer/internal/directory_lookup.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

namespace engine::net::internal {

namespace {

// The directory is one small answer away; a player waiting longer than this is better told.
constexpr time_t kConnectSeconds = 3;
constexpr time_t kReadSeconds = 5;

DirectoryAnswer Ask(const std::string& url, const nlohmann::json& body) {
  // "http://host:port/prefix": the client takes the scheme, host and port; the path goes on the route.
  const std::size_t scheme = url.find("://");
  const std::size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  const std::string origin = url.substr(0, path);
  std::string prefix = path == std::string::npos ? std::string() : url.substr(path);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  httplib::Client client(origin);
  if (!client.is_valid()) return {{}, "the directory URL " + url + " is not one this game can use"};
  client.set_connection_timeout(kConnectSeconds, 0);
  client.set_read_timeout(kReadSeconds, 0);
  client.set_write_timeout(kReadSeconds, 0);
  const auto response = client.Post(prefix + "/route", body.dump(), "application/json");
  if (!response)
    return {{}, "the directory at " + url + " did not answer: " + httplib::to_string(response.error())};
  // With exceptions off, malformed JSON gives a discarded value that is not an object, so the
  // checks below turn it into an error message. An exception escaping the thread would end the
  // program.
  const nlohmann::json answer = nlohmann::json::parse(response->body, nullptr, /*allow_exceptions=*/false);
  if (response->status != 200) {
    const std::string why = answer.is_object() && answer.contains("error") && answer["error"].is_string()
                                ? answer["error"].get<std::string>()
                                : "status " + std::to_string(response->status);
    return {{}, "the directory refused: " + why};
  }
  if (!answer.is_object() || !answer.contains("address") || !answer["address"].is_string())
    return {{}, "the directory's answer names no service"};
  return {answer["address"].get<std::string>(), {}};
}

}  // namespace

DirectoryLookup::DirectoryLookup(std::string url, std::string purpose, std::string code, std::string appId,
                                 std::string appVersion)
    : done_(std::make_shared<std::atomic<bool>>(false)), answer_(std::make_shared<DirectoryAnswer>()) {
  nlohmann::json body = {
      {"purpose", std::move(purpose)}, {"app", std::move(appId)}, {"version", std::move(appVersion)}};
  if (!code.empty()) body["code"] = std::move(code);
  // The thread writes the answer before it raises the flag; the main loop reads it only after.
  std::thread([url = std::move(url), body = std::move(body), done = done_, answer = answer_] {
    *answer = Ask(url, body);
    done->store(true, std::memory_order_release);
  }).detach();
}

// Does not wait for the request: a running thread finishes with its own references, and its answer
// is dropped.
DirectoryLookup::~DirectoryLookup() = default;

std::optional<DirectoryAnswer> DirectoryLookup::Poll() {
  // Pairs with the release store, making the finished answer visible here. Later polls return the
  // same answer again.
  if (!done_->load(std::memory_order_acquire)) return std::nullopt;
  return *answer_;
}

}  // namespace engine::net::internal
