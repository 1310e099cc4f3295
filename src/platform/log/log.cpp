#include "platform/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <utility>

namespace engine {

namespace {

constexpr const char* kPattern = "[%H:%M:%S.%e] [%n] [%l] %v";

}  // namespace

Logger::Logger(std::string name, spdlog::sink_ptr sink) : spdlog::logger(std::move(name), std::move(sink)) {
  set_pattern(kPattern);
}

std::shared_ptr<Logger> Logger::Create(std::string name, LogLevel level) {
  return CreateWithSink(std::move(name), std::make_shared<spdlog::sinks::stderr_color_sink_mt>(), level);
}

std::shared_ptr<Logger> Logger::CreateWithSink(std::string name, spdlog::sink_ptr sink, LogLevel level) {
  // Constructed directly rather than through spdlog's factories: those register the logger in
  // spdlog's global registry, which is exactly the shared mutable state devices must not have.
  auto logger = std::make_shared<Logger>(std::move(name), std::move(sink));
  logger->set_level(level);
  return logger;
}

}  // namespace engine
