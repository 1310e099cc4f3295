#pragma once
// The device's analytics log. An event is a name and an ordered set of values; each one becomes a line
//
//   {"event":"PurchasedStriker","time":"2026-12-24T12:31:07Z","values":{"striker_price":300,...}}
//
// appended to the log file, so a run that is killed loses at most the line being written and every line
// stands on its own. A device whose profile lives in memory keeps its events in memory only. Nothing the
// game does depends on the log: a file that cannot be written is reported in the debug log and the event
// is still kept in memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/subsystem.h"
#include "platform/log.h"

namespace engine {

class Device;

using AnalyticsValue = std::variant<int64_t, double, bool, std::string>;

struct AnalyticsParameter {
  std::string key;
  AnalyticsValue value;

  friend bool operator==(const AnalyticsParameter&, const AnalyticsParameter&) = default;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParameter> values;

  friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

class Analytics final : public Subsystem {
 public:
  // Events kept in memory; older ones are dropped (they are in the file when there is one).
  static constexpr std::size_t kKeptEvents = 1000;

  // The analytics of `device`, added on first use: its file lies beside the profile store's file
  // (FileBeside), or nowhere when the profile lives in memory.
  static Analytics& Ensure(Device& device);
  // "<profile stem>-analytics.jsonl" in the profile's folder, so players whose profiles share a folder
  // (several devices of one run) keep separate logs.
  static std::filesystem::path FileBeside(const std::filesystem::path& profileFile);

  // Without a file the events live in memory only.
  Analytics(std::optional<std::filesystem::path> file, std::shared_ptr<Logger> log);

  void LogEvent(std::string_view name, std::vector<AnalyticsParameter> values = {});

  // The events of this session, oldest first (at most kKeptEvents).
  const std::deque<AnalyticsEvent>& events() const { return events_; }
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  std::optional<std::filesystem::path> file_;
  std::shared_ptr<Logger> log_;
  std::deque<AnalyticsEvent> events_;
  // Set while appending fails, so a full disk is reported once and its recovery once, not every event.
  bool failing_ = false;
};

}  // namespace engine
