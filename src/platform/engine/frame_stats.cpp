/*
 * Keeps two parallel series of samples in seconds, whole frames and the worked part, and reduces
 * each to milliseconds only when a summary or report is asked for.
 */
#include "platform/engine/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

void FrameStats::Add(double frameSeconds, double workSeconds) {
  frames_.push_back(static_cast<float>(frameSeconds));
  work_.push_back(static_cast<float>(workSeconds));
}

void FrameStats::Clear() {
  frames_.clear();
  work_.clear();
}

// Sorts its own copy, so the recorded order is left alone; with no samples every figure stays
// zero.
FrameStats::Summary FrameStats::Summarise(std::vector<float> samples) {
  Summary s;
  s.frames = samples.size();
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: the smallest sample that at least this share of the frames does not exceed.
  auto at = [&](double share) {
    // With 10 samples, share 0.95 gives 9.5, rounded up to rank 10, index 9; the clamp keeps the
    // rank inside the list.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(samples.size())));
    return 1000.0 * samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
  };
  s.medianMs = at(0.50);
  s.p95Ms = at(0.95);
  s.p99Ms = at(0.99);
  s.maxMs = 1000.0 * samples.back();
  // The limit is narrowed to float like the samples, so a frame of exactly 0.020 s compares equal
  // and is not counted.
  s.hitches = static_cast<std::size_t>(
      samples.end() - std::upper_bound(samples.begin(), samples.end(), static_cast<float>(kHitchSeconds)));
  return s;
}

std::string FrameStats::Report() const {
  const Summary f = frames();
  const Summary w = work();
  char line[320];
  std::snprintf(line, sizeof line,
                "frames %zu: median %.1f ms, p95 %.1f ms, p99 %.1f ms, max %.1f ms, %zu over %.0f ms; "
                "work: median %.1f ms, p99 %.1f ms, max %.1f ms",
                f.frames, f.medianMs, f.p95Ms, f.p99Ms, f.maxMs, f.hitches, kHitchSeconds * 1000.0,
                w.medianMs, w.p99Ms, w.maxMs);
  return line;
}

}  // namespace engine
