// The window's frame-time report: percentiles by nearest rank and the count of frames past the hitch line.
#include "platform/engine/frame_stats.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameStats, ReportsPercentilesMaximumAndFramesPastTheHitchLine) {
  engine::FrameStats stats;
  EXPECT_EQ(stats.frames().frames, 0u);
  // 100 frames of 1..100 ms, the game working half of each.
  for (int ms = 100; ms >= 1; --ms) stats.Add(ms / 1000.0, ms / 2000.0);
  const engine::FrameStats::Summary f = stats.frames();
  EXPECT_EQ(f.frames, 100u);
  EXPECT_NEAR(f.medianMs, 50.0, 1e-3);
  EXPECT_NEAR(f.p95Ms, 95.0, 1e-3);
  EXPECT_NEAR(f.p99Ms, 99.0, 1e-3);
  EXPECT_NEAR(f.maxMs, 100.0, 1e-3);
  EXPECT_EQ(f.hitches, 80u);  // 21..100 ms; a frame of exactly 20 ms is no hitch
  EXPECT_NEAR(stats.work().maxMs, 50.0, 1e-3);
  EXPECT_NE(stats.Report().find("max 100.0 ms, 80 over 20 ms"), std::string::npos) << stats.Report();

  stats.Clear();
  stats.Add(0.0167, 0.004);
  EXPECT_EQ(stats.frames().frames, 1u);
  EXPECT_EQ(stats.frames().hitches, 0u);
  EXPECT_NEAR(stats.frames().p99Ms, 16.7, 1e-3);
}

}  // namespace
