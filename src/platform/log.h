#pragma once

// The engine's debug log: free text for people reading a run, never an input to any behaviour.
//
// A Logger is an spdlog logger that is never put in spdlog's process-wide registry, so every device
// owns its own loggers and two devices in one process cannot see or reconfigure each other's.
// Because it is an spdlog::logger, `log->info("{} coins", n)` takes fmt format strings checked at
// compile time, and a Logger can be handed to anything that wants a std::shared_ptr<spdlog::logger>.

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace engine {

using LogLevel = spdlog::level::level_enum;

class Logger final : public spdlog::logger {
 public:
  // Writes to standard error (colour only when it is a terminal). Standard output is left alone:
  // the automation driver speaks its protocol there.
  static std::shared_ptr<Logger> Create(std::string name, LogLevel level = LogLevel::info);

  // Writes to the given sink instead; tests use this to read what was logged.
  static std::shared_ptr<Logger> CreateWithSink(std::string name, spdlog::sink_ptr sink,
                                                LogLevel level = LogLevel::info);

  Logger(std::string name, spdlog::sink_ptr sink);
};

}  // namespace engine
