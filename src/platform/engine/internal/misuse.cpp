/*
 * Writes a misuse message to the current device's log or to stderr and flushes it, so the line is
 * out before StopOnMisuse aborts.
 */
#include "platform/engine/internal/misuse.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/device.h"
#include "platform/engine/per_device.h"
#include "platform/log.h"

namespace engine::detail {

void ReportMisuse(std::string_view what) {
  if (Device* device = CurrentDevice()) {
    device->log().error("engine: {}", what);
    device->log().flush();
  } else {
    // A string_view need not be null-terminated, so the precision bounds the print.
    std::fprintf(stderr, "engine: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
  }
}

void StopOnMisuse(std::string_view what) {
  ReportMisuse(what);
  std::abort();
}

}  // namespace engine::detail
