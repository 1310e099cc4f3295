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
};

struct Settings {
  Limits limits;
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
