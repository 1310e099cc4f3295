#pragma once

// Services of the application as a whole: its version label, the local wall clock as a tick count,
// opening an external link, and the request to quit.
//
// Ticks are the game's stored form of a moment: 100-nanosecond intervals since 0001-01-01 00:00:00
// in local time (no time zone recorded), kept as decimal text in the profile.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Logger;

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// 9999-12-31 23:59:59.9999999, the last moment a tick count can name.
inline constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

// A calendar date and time of day; `fraction` counts 100-nanosecond ticks within the second.
struct CivilTime {
  int32_t year = 1;      // 1..9999
  int32_t month = 1;     // 1..12
  int32_t day = 1;       // 1..days in the month
  int32_t hour = 0;      // 0..23
  int32_t minute = 0;    // 0..59
  int32_t second = 0;    // 0..59: tick counts have no leap seconds
  int32_t fraction = 0;  // 0..9'999'999

  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Empty when `ticks` is outside [0, kMaxTicks].
std::optional<CivilTime> CivilFromTicks(int64_t ticks);
// Empty when any field is out of range, including a day the month does not have.
std::optional<int64_t> TicksFromCivil(const CivilTime& time);

std::string FormatTicks(int64_t ticks);
// Accepts only ASCII digits naming a count in [0, kMaxTicks]; signs, spaces and anything else give empty.
std::optional<int64_t> ParseTicks(std::string_view text);

// Where "now" comes from, so tests and the automation driver can set the date.
class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual int64_t NowTicks() = 0;
};

// The system clock in the machine's time zone (TZ, through the time zone database).
class SystemLocalClock final : public LocalClock {
 public:
  int64_t NowTicks() override;
};

// Stands still until told to move.
class ManualLocalClock final : public LocalClock {
 public:
  explicit ManualLocalClock(int64_t startTicks);
  int64_t NowTicks() override;
  void Set(int64_t ticks);
  void Advance(int64_t ticks);
  void AdvanceSeconds(double seconds);  // rounded to the nearest tick

 private:
  std::atomic<int64_t> ticks_;
};

class App {
 public:
  // Starts a program from its argument vector (argv[0] looked up on PATH), without a shell and
  // without waiting for it. True when it was started.
  using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

  // Missing parts get the real ones: a stderr logger, the system local clock, posix_spawnp.
  static std::unique_ptr<App> Create(std::shared_ptr<Logger> log = nullptr,
                                     std::shared_ptr<LocalClock> clock = nullptr, Spawner spawner = nullptr);

  // The build's version label (the BREVANTA_VERSION_LABEL build setting).
  std::string VersionLabel() const;

  int64_t LocalTicks() const;

  // Opens an https link or a mailto draft with xdg-open, the desktop's handler, started without a shell.
  // Any other link is refused with a log line, as is one with spaces or control characters. False when
  // refused or not started. The game's one way out to a page or a mail program.
  bool OpenURL(std::string_view url);

  // Asks the main loop to stop after the current frame.
  void Quit();
  bool QuitRequested() const;

 private:
  App(std::shared_ptr<Logger> log, std::shared_ptr<LocalClock> clock, Spawner spawner);

  std::shared_ptr<Logger> log_;
  std::shared_ptr<LocalClock> clock_;
  Spawner spawner_;
  std::atomic<bool> quitRequested_ = false;
};

}  // namespace engine
