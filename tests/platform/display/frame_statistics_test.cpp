// A run's timing figures: interval spread, catch-up counts, CPU share.

#include <gtest/gtest.h>

#include "platform/display/frame_statistics.h"

TEST(FrameStatistics, SummarisesIntervalsAndCpu) {
    platform::FrameStatistics stats;
    stats.reset(10.0, 1.0);
    // Steps alternating 18 and 22 ms apart: a mean of 20 and a spread of 2.
    double t = 10.0;
    for (int i = 0; i <= 100; ++i) {
        stats.step(t, i == 50 ? 0.05 : 0.0, 0.02, false);
        stats.drawn(t);
        t += i % 2 ? 0.018 : 0.022;
    }
    stats.gap(); // a suspension is no interval
    stats.step(t + 5.0, 0, 0.02, false);
    platform::FrameStats s = stats.summary(12.0, 1.5);
    EXPECT_EQ(s.steps, 102u);
    EXPECT_EQ(s.late_steps, 1u);
    EXPECT_NEAR(s.step_mean_ms, 20.0, 1e-6);
    EXPECT_NEAR(s.step_sd_ms, 2.0, 1e-6);
    EXPECT_NEAR(s.step_max_ms, 22.0, 1e-6);
    EXPECT_NEAR(s.draw_sd_ms, 2.0, 1e-6);
    EXPECT_NEAR(s.wall_ms, 2000, 1e-6);
    EXPECT_NEAR(s.cpu_ms, 500, 1e-6);
}
