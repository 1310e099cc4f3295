#include "platform/push/internal/connection.h"

#include <httplib.h>

#include <charconv>

namespace engine::push::internal {

struct Connection::Impl {
  std::string host;
  int port = 0;
  std::chrono::seconds connectTimeout;
  std::chrono::seconds answerTimeout;
  std::mutex mutex;
  // The client of the exchange in progress, so Interrupt can shut its socket.
  std::shared_ptr<httplib::Client> current;

  Answer Exchange(const std::function<httplib::Result(httplib::Client&)>& send) {
    auto client = std::make_shared<httplib::Client>(host, port);
    client->set_connection_timeout(connectTimeout);
    client->set_read_timeout(answerTimeout);
    client->set_write_timeout(connectTimeout);
    client->set_keep_alive(false);
    {
      std::lock_guard lock(mutex);
      current = client;
    }
    httplib::Result result = send(*client);
    {
      std::lock_guard lock(mutex);
      current.reset();
    }
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.body = std::move(result->body);
    const std::string retry = result->get_header_value("Retry-After");
    int seconds = 0;
    if (!retry.empty() &&
        std::from_chars(retry.data(), retry.data() + retry.size(), seconds).ec == std::errc() &&
        seconds >= 0) {
      answer.retryAfterSeconds = seconds;
    }
    return answer;
  }
};

std::unique_ptr<Connection> Connection::Create(const std::string& server, std::chrono::seconds connectTimeout,
                                               std::chrono::seconds answerTimeout) {
  const std::size_t colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0) return nullptr;
  int port = 0;
  const char* first = server.data() + colon + 1;
  const char* last = server.data() + server.size();
  const auto [end, failure] = std::from_chars(first, last, port);
  if (failure != std::errc() || end != last || port <= 0 || port > 65535) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->host = server.substr(0, colon);
  impl->port = port;
  impl->connectTimeout = connectTimeout;
  impl->answerTimeout = answerTimeout;
  return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::~Connection() = default;

namespace {

httplib::Headers Authorization(const std::string& bearer) {
  if (bearer.empty()) return {};
  return {{"Authorization", "Bearer " + bearer}};
}

}  // namespace

Answer Connection::Post(const std::string& path, const std::string& bearer) {
  return impl_->Exchange([&](httplib::Client& client) {
    return client.Post(path.c_str(), Authorization(bearer), std::string(), "application/json");
  });
}

Answer Connection::Get(const std::string& path, const std::string& bearer) {
  return impl_->Exchange(
      [&](httplib::Client& client) { return client.Get(path.c_str(), Authorization(bearer)); });
}

void Connection::Interrupt() {
  std::shared_ptr<httplib::Client> client;
  {
    std::lock_guard lock(impl_->mutex);
    client = impl_->current;
  }
  if (client) client->stop();
}

}  // namespace engine::push::internal
