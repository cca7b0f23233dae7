// The pacer runs steps when due, catches up late ones with one draw, and waits out hold-ups.

#include <gtest/gtest.h>

#include <string>

#include "platform/display/frame_pacer.h"

using platform::FramePacer;

namespace {

struct FakeClock final : platform::PaceClock {
    double t = 100.0;
    double now() override { return t; }
};

constexpr double kStep = 0.02;

// Runs every step that is due now; answers one letter a step: D drawn, s skipped.
std::string RunDue(FramePacer& pacer) {
    std::string steps;
    while (pacer.time_until_due() <= 1e-12)
        steps += pacer.begin_step(kStep).draw ? "D" : "s";
    return steps;
}

} // namespace

TEST(FramePacer, StepsOnTimeAreEachDrawnAndLateOnesCatchUpWithOneDraw) {
    FakeClock clock;
    FramePacer pacer(clock);
    EXPECT_EQ(RunDue(pacer), "D") << "the first step is due at once";
    EXPECT_NEAR(pacer.time_until_due(), kStep, 1e-9);
    clock.t += kStep;
    EXPECT_EQ(RunDue(pacer), "D");
    clock.t += kStep * 3.5; // a hitch: three steps are due at once
    EXPECT_EQ(RunDue(pacer), "ssD");
    EXPECT_NEAR(pacer.time_until_due(), kStep * 0.5, 1e-9) << "back on the original beat";
    EXPECT_EQ(pacer.steps(), 5u);
}

TEST(FramePacer, ALongHoldUpIsWaitedOutNotRacedThrough) {
    FakeClock clock;
    FramePacer pacer(clock);
    RunDue(pacer);
    clock.t += 30.0; // the machine slept
    FramePacer::Step step = pacer.begin_step(kStep);
    EXPECT_TRUE(step.resumed);
    EXPECT_TRUE(step.draw);
    EXPECT_EQ(RunDue(pacer), "");
    EXPECT_EQ(pacer.hold_ups(), 1u);
}

TEST(FramePacer, AMachineTooSlowForTheGameStillDrawsNowAndThen) {
    FakeClock clock;
    FramePacer pacer(clock, {.max_lag = 100.0, .max_undrawn_steps = 3});
    std::string steps;
    for (int i = 0; i < 8; ++i) {
        steps += pacer.begin_step(kStep).draw ? "D" : "s";
        clock.t += kStep * 2; // every step takes two steps' time
    }
    EXPECT_EQ(steps, "DsssDsss");
}

TEST(FramePacer, AnotherClockTakesOverWithoutAJump) {
    FakeClock wall, audio;
    audio.t = 5.0;
    FramePacer pacer(wall);
    RunDue(pacer);
    wall.t += kStep / 2;
    audio.t += kStep / 2;
    pacer.set_clock(audio);
    EXPECT_NEAR(pacer.time_until_due(), kStep / 2, 1e-9);
}
