// The audio timeline against simulated devices whose clocks drift from the wall clock and
// which ask for buffers with jitter.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/audio/audio_timeline.h"

using platform::AudioTimeline;

namespace {

struct DriftRun {
    double max_error = 0;  // seconds, between the sound made and where it is heard, after 10 s
    double end_error = 0;  // the same over the last buffer
    double max_change = 0; // largest speed step from one buffer to the next
    double min_speed = 1, max_speed = 1;
    std::uint64_t jumps = 0;
};

// A device playing 48 kHz in buffers of 512 frames whose crystal runs `skew` fast (0.0005 is
// 500 ppm), asking for each buffer when the one before starts to play, `jitter` seconds early
// or late at random; the game publishes its steps on time. Buffer j is heard from the wall time
// its request was due, so the right game time for its first frame is that less the lead.
DriftRun simulate(double skew, double jitter, double seconds, std::uint32_t seed = 7) {
    constexpr int kRate = 48000;
    constexpr std::size_t kFrames = 512;
    AudioTimeline timeline;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-jitter, jitter);
    const double wall_start = 1000.0;
    timeline.publish(0.0, wall_start); // game time = wall time - 1000
    DriftRun run;
    double last_speed = 1;
    const auto buffers = static_cast<std::size_t>(seconds * kRate / kFrames);
    for (std::size_t j = 0; j < buffers; ++j) {
        const double due =
            wall_start + 0.5 + static_cast<double>(j * kFrames) / (kRate * (1 + skew));
        AudioTimeline::Buffer b = timeline.next_buffer(due + noise(random), kFrames, kRate);
        const double right = due - wall_start - timeline.settings().lead;
        const double error = b.start - right;
        if (j * kFrames > 10u * kRate) run.max_error = std::max(run.max_error, std::abs(error));
        run.end_error = error;
        if (j > 0) run.max_change = std::max(run.max_change, std::abs(b.speed - last_speed));
        last_speed = b.speed;
        run.min_speed = std::min(run.min_speed, b.speed);
        run.max_speed = std::max(run.max_speed, b.speed);
    }
    run.jumps = timeline.stats().jumps;
    return run;
}

} // namespace

// Three minutes (a whole song) on devices running slow, true and fast, with buffer requests
// up to 3 ms early or late: the sound stays within a millisecond of where it belongs, by
// speed changes of at most 0.1 %, never a jump.
TEST(AudioTimeline, FollowsADriftingDeviceGentlyOverASong) {
    for (double skew : {-0.0005, -0.0001, 0.0, 0.0001, 0.0005}) {
        SCOPED_TRACE(skew);
        const DriftRun run = simulate(skew, 0.003, 180);
        EXPECT_LT(run.max_error, 0.001);
        EXPECT_LT(std::abs(run.end_error), 0.001);
        EXPECT_GE(run.min_speed, 0.999);
        EXPECT_LE(run.max_speed, 1.001);
        EXPECT_LT(run.max_change, 0.0001) << "no step in pitch anyone hears";
        EXPECT_EQ(run.jumps, 0u);
    }
}

// A clock further off than gentle steering can follow is caught by jumps, never left to drift.
TEST(AudioTimeline, JumpsWhenADeviceIsTooFarOff) {
    const DriftRun run = simulate(0.01, 0.0, 60);
    EXPECT_GT(run.jumps, 0u);
    EXPECT_LT(run.max_error, AudioTimeline::Settings{}.jump_threshold + 0.011);
}

TEST(AudioTimeline, SilentUntilTheGameHasStepped) {
    AudioTimeline timeline;
    EXPECT_FALSE(timeline.next_buffer(5.0, 512, 48000).ready);
    timeline.publish(2.0, 10.0);
    const AudioTimeline::Buffer b = timeline.next_buffer(10.5, 512, 48000);
    ASSERT_TRUE(b.ready);
    EXPECT_NEAR(b.start, 2.5 - timeline.settings().lead, 1e-9);
    EXPECT_FALSE(b.jumped) << "the first buffer starts the timeline";
    // The game was held up for a second: the next buffer jumps with it.
    timeline.publish(3.0, 12.0);
    EXPECT_TRUE(timeline.next_buffer(12.5, 512, 48000).jumped);
}
