// Limits of push messaging: how long registrations and messages are kept, and how many copies of the game
// may wait for their messages at once. Every value has a safe default; brevanta-cloud exposes them on its
// command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace cloud {

struct PushSettings {
  // A registration nobody has waited on for this long is gone: its copy must register again.
  std::chrono::seconds registration_idle = std::chrono::hours(24 * 30);
  // Messages are kept this long, and only this many of the newest.
  std::chrono::seconds message_keep = std::chrono::hours(24 * 7);
  std::int64_t max_messages = 1000;
  // Longest a copy's request for messages is held open when nothing is there for it.
  std::chrono::seconds wait = std::chrono::seconds(25);
  // Requests held open at once, over all and from one address. Each one holds a worker thread, so the
  // service keeps at most half of its workers waiting whatever these say.
  int max_waiting = 32;
  int max_waiting_per_address = 8;
  // Most messages one answer carries; the copy asks again at once for the rest.
  std::size_t max_batch = 100;
  // The sender's name and the text, in bytes of UTF-8.
  std::size_t max_from_bytes = 64;
  std::size_t max_text_bytes = 1024;
  // How often the service looks for messages that another process (the push command) wrote.
  std::chrono::milliseconds store_poll = std::chrono::milliseconds(250);
};

}  // namespace cloud
