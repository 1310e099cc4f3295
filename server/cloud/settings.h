// The service's settings. Every limit has a safe default; brevanta-cloud exposes them on its command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/push_settings.h"

namespace cloud {

struct Limits {
  // Largest request body; the game's biggest request (a save carrying a whole record) is well under 4 KiB.
  std::size_t max_body_bytes = 16 * 1024;
  // Texts inside a request: user ids and data keys, and the members of a player record.
  std::size_t max_id_bytes = 64;
  std::size_t max_text_bytes = 256;
  // Rows one listing may return.
  std::int32_t max_rows = 100;
  // A save's score delta is -1 (a save for any other cause than an XP gain) or from 0 to this bound; a
  // match grants 50 XP at most, so the bound leaves room without letting a forged delta buy a rank.
  std::int32_t max_score_delta = 1000;
  // Requests per second and burst per caller (the identity for authenticated routes, the remote address
  // for the routes that create identities and accounts).
  double requests_per_second = 50;
  double request_burst = 100;
  double creations_per_second = 20;
  double creation_burst = 200;
  // The XP a player's total (and periods) may gain in a minute and in a day, however it is split into
  // saves; a first save may bring a day's worth (the play before the first login). The game pays at
  // most 50 XP for a match and 20 for a video, so no honest player comes near either.
  std::int64_t max_xp_per_minute = 1000;
  std::int64_t max_xp_per_day = 100000;
  // Failed logins of one account that cost nothing; each later one doubles the wait before the
  // account's next attempt (from one second), up to the longest wait.
  std::int64_t login_free_failures = 5;
  std::int64_t login_max_delay_s = 300;
};

// How connections are read: a request's head and body must each arrive within their time, however
// slowly its bytes drip, and one address may hold only so many connections, so idle or slow clients
// cannot keep honest ones waiting.
struct ConnectionLimits {
  int head_timeout_ms = 5000;
  int body_timeout_ms = 10000;
  // A kept-alive connection with no request in it is closed after this.
  int idle_timeout_ms = 10000;
  int max_connections_per_address = 256;
  int max_connections = 10000;
};

struct Settings {
  Limits limits;
  ConnectionLimits connections;
  // The write-ahead log is checkpointed and restarted by the writer itself once it is past this.
  std::int64_t max_log_bytes = 64ll << 20;
  // The data key the game sends with every request; other keys name no board of this service.
  std::string data_key = "brevanta";
  std::chrono::seconds identity_token_ttl = std::chrono::hours(1);
  std::chrono::seconds social_token_ttl = std::chrono::hours(24 * 60);
  // PBKDF2-HMAC-SHA256 rounds for stand-in passwords.
  int password_iterations = 100000;
  // Where the pictures of the stand-in are served from, as the clients reach the service
  // ("http://HOST:PORT"); empty: the address the service listens on.
  std::string public_url;
  PushSettings push;
};

}  // namespace cloud
