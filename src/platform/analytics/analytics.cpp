/*
 * Records game events: LogEvent turns an event into a JSON line, appends it to the log file when
 * there is one, then moves the event into a bounded in-memory queue. Ensure adds the subsystem to
 * a device on first use and derives the log path from the profile's path. A failed append affects
 * only the failing_ flag and the debug log, so the event still reaches memory.
 */
#include "platform/analytics/analytics.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/analytics/internal/event_line.h"
#include "platform/engine/device.h"

namespace engine {
namespace {

// Appends `line` with one write and closes the file, so each event reaches the operating system whole
// and no handle is held between events. Empty on success, else why it failed.
std::optional<std::string> Append(const std::filesystem::path& file, const std::string& line) {
  std::error_code ignored;
  // The error can be dropped because the open below fails when the folder is missing, and that
  // supplies the reason.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  std::FILE* out = std::fopen(file.c_str(), "ab");
  if (!out) return std::strerror(errno);
  const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  // Saved before fclose, which may overwrite errno.
  const int writeError = errno;
  // Closing flushes: a full disk may only show here.
  const bool closed = std::fclose(out) == 0;
  if (!written) return std::strerror(writeError);
  if (!closed) return std::strerror(errno);
  return std::nullopt;
}

}  // namespace

Analytics& Analytics::Ensure(Device& device) {
  if (Analytics* analytics = device.GetSubsystem<Analytics>()) return *analytics;
  std::optional<std::filesystem::path> file;
  if (auto profile = device.prefs().File()) file = FileBeside(*profile);
  return device.AddSubsystem(std::make_unique<Analytics>(std::move(file), device.logger()));
}

// For example, saves/p1.json gives saves/p1-analytics.jsonl: only the last extension is replaced.
std::filesystem::path Analytics::FileBeside(const std::filesystem::path& profileFile) {
  return profileFile.parent_path() / (profileFile.stem().string() + "-analytics.jsonl");
}

Analytics::Analytics(std::optional<std::filesystem::path> file, std::shared_ptr<Logger> log)
    : file_(std::move(file)), log_(log ? std::move(log) : Logger::Create("analytics")) {}

void Analytics::LogEvent(std::string_view name, std::vector<AnalyticsParameter> values) {
  AnalyticsEvent event{std::string(name), std::move(values)};
  if (file_) {
    // The line has to be built while the event still holds its contents; the move into events_
    // comes last.
    const std::string line = analytics_internal::EventLine(event, std::chrono::system_clock::now());
    if (auto error = Append(*file_, line)) {
      if (!failing_)
        log_->warn("analytics: cannot append to {} ({}); events are kept in memory", file_->string(), *error);
      failing_ = true;
    } else if (failing_) {
      log_->info("analytics: appending to {} works again", file_->string());
      failing_ = false;
    }
  }
  events_.push_back(std::move(event));
  if (events_.size() > kKeptEvents) events_.pop_front();
}

}  // namespace engine
