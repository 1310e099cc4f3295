/*
 * Turns one event and a time into a single JSON text line. EventLine fills an insertion-ordered
 * object with the name, the stamp from UtcStamp and the values, then dumps it without indentation,
 * so a newline inside a text is escaped and cannot split the line.
 */
#include "platform/analytics/internal/event_line.h"

#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace engine::analytics_internal {
namespace {

// The stamp takes 20 characters for a four-digit year, which fits the buffer.
std::string UtcStamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

}  // namespace

std::string EventLine(const AnalyticsEvent& event, std::chrono::system_clock::time_point time) {
  nlohmann::ordered_json line;
  line["event"] = event.name;
  line["time"] = UtcStamp(time);
  // Starts as an object so that an event without values is written as {} and not null.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const AnalyticsParameter& parameter : event.values) {
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, double>) {
            // A key given twice keeps its first position and takes the later value.
            values[parameter.key] = std::isfinite(value) ? nlohmann::ordered_json(value) : nullptr;
          } else {
            values[parameter.key] = value;
          }
        },
        parameter.value);
  }
  line["values"] = std::move(values);
  // Names and texts come from the game, but a stray invalid UTF-8 byte must not throw out of a log call.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace engine::analytics_internal
