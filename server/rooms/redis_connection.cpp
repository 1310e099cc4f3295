/*
 * Runs Redis commands one at a time through hiredis and turns each reply into values that own
 * their data. Command connects through EnsureConnected when no context is held, sends the
 * arguments, converts the reply and frees it. When no reply comes it drops the context, so the
 * next command starts on a new connection. Eval only builds an argument list for Command.
 */
#include "rooms/redis_connection.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

namespace rooms {

namespace {

// Splits the wait into whole seconds and the rest in microseconds: 1500 ms gives tv_sec 1 and
// tv_usec 500000.
timeval TimevalOf(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return tv;
}

// Copies the whole reply, arrays recursively, so nothing points into hiredis memory once Command
// frees it. Strings are copied by length, which keeps embedded zero bytes.
RedisReply Convert(const redisReply& reply) {
  switch (reply.type) {
    case REDIS_REPLY_INTEGER:
      return RedisReply{static_cast<std::int64_t>(reply.integer)};
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
      return RedisReply{std::string(reply.str, reply.len)};
    case REDIS_REPLY_ERROR:
      return RedisReply{RedisReply::Error{std::string(reply.str, reply.len)}};
    case REDIS_REPLY_ARRAY: {
      std::vector<RedisReply> items;
      items.reserve(reply.elements);
      for (std::size_t i = 0; i < reply.elements; ++i) items.push_back(Convert(*reply.element[i]));
      return RedisReply{std::move(items)};
    }
    default:
      return RedisReply{RedisReply::Nil{}};
  }
}

}  // namespace

struct RedisConnection::Context {
  redisContext* redis = nullptr;
  ~Context() {
    if (redis != nullptr) redisFree(redis);
  }
};

RedisConnection::RedisConnection(std::string host, std::uint16_t port, std::chrono::milliseconds timeout)
    : host_(std::move(host)), port_(port), timeout_(timeout) {}

// Defined here because the unique_ptr needs the complete Context to delete it.
RedisConnection::~RedisConnection() = default;

void RedisConnection::Drop() {
  context_.reset();
}

// The new context stays local until the connection and its timeout are both set, so a failed step
// frees it on return and a non-null context_ has passed both.
bool RedisConnection::EnsureConnected() {
  if (context_ != nullptr) return true;
  auto context = std::make_unique<Context>();
  context->redis = redisConnectWithTimeout(host_.c_str(), port_, TimevalOf(timeout_));
  if (context->redis == nullptr) {
    last_error_ = "cannot allocate a Redis connection";
    return false;
  }
  if (context->redis->err != 0) {
    last_error_ = context->redis->errstr;
    return false;
  }
  // The timeout given when connecting bounds only the connect; this one bounds the reads and
  // writes of later commands.
  if (redisSetTimeout(context->redis, TimevalOf(timeout_)) != REDIS_OK) {
    last_error_ = "cannot set the Redis timeout";
    return false;
  }
  context_ = std::move(context);
  return true;
}

std::optional<RedisReply> RedisConnection::Command(const std::vector<std::string>& args) {
  // Read before EnsureConnected, which would make every connection look like a kept one.
  const bool reused = context_ != nullptr;
  if (!EnsureConnected()) return std::nullopt;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  argv.reserve(args.size());
  lengths.reserve(args.size());
  for (const std::string& arg : args) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(context_->redis, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  if (reply == nullptr) {
    // The connection is in an unknown state after an I/O error or a timeout: a late reply would be
    // read as the answer to the next command.
    last_error_ = context_->redis->errstr;
    // A kept connection that Redis closed meanwhile (a restart) never carried the command: one fresh
    // try. A timeout is not retried, since the command may have run.
    const bool closed = context_->redis->err == REDIS_ERR_EOF;
    // Frees the context, so its error text and code are read first. It also makes `reused` false
    // in the call below, which limits the retry to one.
    Drop();
    if (reused && closed) return Command(args);
    return std::nullopt;
  }
  RedisReply converted = Convert(*reply);
  freeReplyObject(reply);
  return converted;
}

std::optional<RedisReply> RedisConnection::Eval(std::string_view script, const std::vector<std::string>& keys,
                                                const std::vector<std::string>& args) {
  // The key count tells Redis where keys end and arguments begin: two keys and one argument give
  // EVAL, script, 2, key, key, argument.
  std::vector<std::string> command = {"EVAL", std::string(script), std::to_string(keys.size())};
  command.insert(command.end(), keys.begin(), keys.end());
  command.insert(command.end(), args.begin(), args.end());
  return Command(command);
}

}  // namespace rooms
