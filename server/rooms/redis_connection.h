// One connection to a Redis server, for the fleet's registry and its directory: commands as argument
// lists (never formatted into a text, so a room name cannot change what a command does), replies as
// plain values, and a bounded wait for each, so an unreachable Redis costs its caller a timeout, never
// a hang.
//
// Not thread-safe: one owner thread per connection. A failed command drops the connection; the next
// command connects again.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rooms {

struct RedisReply {
  struct Nil {};
  struct Error {
    std::string text;
  };
  // Status replies ("OK") read as strings.
  std::variant<Nil, std::int64_t, std::string, std::vector<RedisReply>, Error> value;

  bool nil() const { return std::holds_alternative<Nil>(value); }
  const std::string* text() const { return std::get_if<std::string>(&value); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value); }
  const std::vector<RedisReply>* array() const { return std::get_if<std::vector<RedisReply>>(&value); }
  const Error* error() const { return std::get_if<Error>(&value); }
};

class RedisConnection {
 public:
  RedisConnection(std::string host, std::uint16_t port, std::chrono::milliseconds timeout);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // The reply, or nothing when Redis could not be reached or did not answer in time (lastError() says
  // why). A reply of Redis's own error kind is a reply.
  std::optional<RedisReply> Command(const std::vector<std::string>& args);
  // EVAL of `script` with its keys and arguments.
  std::optional<RedisReply> Eval(std::string_view script, const std::vector<std::string>& keys,
                                 const std::vector<std::string>& args);

  const std::string& lastError() const { return last_error_; }
  std::string address() const { return host_ + ":" + std::to_string(port_); }

 private:
  bool EnsureConnected();
  void Drop();

  struct Context;
  std::string host_;
  std::uint16_t port_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<Context> context_;
  std::string last_error_;
};

}  // namespace rooms
