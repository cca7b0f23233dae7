#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/spsc_queue.h"
#include "tests/platform/audio/audio_test_support.h"

using namespace platform;
using tapline::testing::make_clip;
using tapline::testing::SourceFixture;

namespace {

class MixerTest : public ::testing::Test, public SourceFixture {
protected:
    MixerTest() { mixer().set_rendering(Rendering::Device); }
    ~MixerTest() override { mixer().set_rendering(Rendering::Off); }

    std::vector<float> pull(std::size_t frames, int channels, int rate) {
        std::vector<float> out(frames * static_cast<std::size_t>(channels), 99.0f);
        mixer().mix(out.data(), frames, channels, rate);
        return out;
    }
    // Mono frames of the game's timeline from `start` on, at `rate`.
    std::vector<float> pull_timed(double start, std::size_t frames, int rate) {
        std::vector<float> out(frames, 99.0f);
        mixer().mix_timed(out.data(), frames, 1, rate, start, 1.0);
        return out;
    }
    double now() { return t.engine().time().time(); }
};

// Frame f of the ramp clip reads f / 10 on channel 0 and -f / 20 on channel 1.
float ramp(std::size_t f, int c) {
    return static_cast<float>(f) / (c == 0 ? 10.0f : -20.0f);
}

// Frame f of the slope clip reads f / 1000: a sample tells which frame of the clip it came from.
float slope(std::size_t f, int) {
    return static_cast<float>(f) / 1000.0f;
}

} // namespace

struct FormatCase {
    const char* name;
    int clip_channels;
    int out_channels;
    int out_rate; // the clip is at 100 Hz
    std::vector<float> expected;
};

TEST_F(MixerTest, ConvertsChannelsAndRate) {
    const std::vector<FormatCase> cases = {
        {"same format", 1, 1, 100, {0.0f, 0.1f, 0.2f, 0.3f}},
        {"mono to stereo", 1, 2, 100, {0.0f, 0.0f, 0.1f, 0.1f, 0.2f, 0.2f}},
        {"stereo kept", 2, 2, 100, {0.0f, 0.0f, 0.1f, -0.05f, 0.2f, -0.1f}},
        {"stereo to mono averages", 2, 1, 100, {0.0f, 0.025f, 0.05f}},
        {"twice the rate interpolates", 1, 1, 200, {0.0f, 0.05f, 0.1f, 0.15f, 0.2f}},
        {"half the rate skips", 1, 1, 50, {0.0f, 0.2f, 0.4f}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        source.set_clip(make_clip("ramp", 1.0, 100, c.clip_channels, ramp));
        source.play();
        const std::size_t frames = c.expected.size() / static_cast<std::size_t>(c.out_channels);
        const std::vector<float> out = pull(frames, c.out_channels, c.out_rate);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6) << i;
    }
}

TEST_F(MixerTest, PullsPlayToTheEndWhileTheGameFollowsItsOwnClock) {
    source.set_clip(make_clip("ramp", 0.05, 100, 1, ramp)); // 5 frames
    source.set_volume(0.5f);
    source.play();
    EXPECT_NEAR(pull(2, 1, 100)[1], 0.05f, 1e-6);
    const std::vector<float> out = pull(5, 1, 100);
    EXPECT_NEAR(out[2], 0.2f, 1e-6) << "the last frame, at half volume";
    EXPECT_EQ(out[3], 0.0f) << "silence after the end";
    EXPECT_TRUE(source.is_playing()) << "what the game sees moves with game time only";
    EXPECT_DOUBLE_EQ(source.time(), 0.0);
    t.step(2);
    EXPECT_DOUBLE_EQ(source.time(), 0.04);
    t.step();
    EXPECT_FALSE(source.is_playing());
    EXPECT_NE(source.clip(), nullptr);
}

TEST_F(MixerTest, LoopsWrapInsideABuffer) {
    source.set_clip(make_clip("ramp", 0.03, 100, 1, ramp)); // 0, .1, .2
    source.set_loop(Loop::On);
    source.play();
    const std::vector<float> out = pull(7, 1, 100);
    const std::vector<float> expected = {0.0f, 0.1f, 0.2f, 0.0f, 0.1f, 0.2f, 0.0f};
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
    EXPECT_TRUE(source.is_playing());
}

TEST_F(MixerTest, OneShotsAddUpAndAreFreedOnTheMainThread) {
    source.set_clip(make_clip("bed", 1.0, 100, 1, [](std::size_t, int) { return 0.25f; }));
    source.play();
    auto click = make_clip("click", 0.02, 100, 1, [](std::size_t, int) { return 0.125f; });
    source.play_one_shot(click);
    source.play_one_shot(click, 0.5f);
    const std::vector<float> out = pull(3, 1, 100);
    EXPECT_NEAR(out[0], 0.25f + 0.125f + 0.0625f, 1e-6);
    EXPECT_NEAR(out[2], 0.25f, 1e-6) << "both clicks are over";
    EXPECT_GT(click.use_count(), 1) << "the pulling thread frees nothing";
    t.step();
    EXPECT_EQ(source.one_shot_count(), 0u);
    EXPECT_EQ(click.use_count(), 1);
}

TEST_F(MixerTest, MasterVolumeAndLimit) {
    auto loud = make_clip("loud", 1.0, 100, 1, [](std::size_t, int) { return 0.75f; });
    source.set_clip(loud);
    source.play();
    source.play_one_shot(loud);
    EXPECT_EQ(pull(1, 1, 100)[0], 1.0f) << "the sum is limited to full scale";
    mixer().set_master_volume(0.5f);
    EXPECT_NEAR(pull(1, 1, 100)[0], 0.75f, 1e-6);
}

TEST_F(MixerTest, WithoutRenderingPullsAreSilentAndQueueNothing) {
    mixer().set_rendering(Rendering::Off);
    source.set_clip(make_clip("ramp", 1.0, 100, 1, ramp));
    source.play();
    t.step();
    for (float s : pull(4, 2, 100))
        EXPECT_EQ(s, 0.0f);
    EXPECT_DOUBLE_EQ(source.time(), 0.02);
    mixer().set_rendering(Rendering::Device);
    EXPECT_NEAR(pull(1, 1, 100)[0], 0.2f, 1e-6)
        << "switched on, the renderer takes the game's state as it stands";
}

// Each change takes effect at the output frame of the game time it was made at, wherever the
// pull's buffer begins; a late one catches up (main sounds) or plays whole (one-shots).
TEST_F(MixerTest, TimedPullsPlaceChangesAtTheirGameTime) {
    const double played = now();
    source.set_clip(make_clip("slope", 1.0, 1000, 1, slope));
    source.play();
    std::vector<float> early = pull_timed(played - 0.010, 20, 1000);
    EXPECT_EQ(early[9], 0.0f) << "nothing before the game time of play()";
    EXPECT_NEAR(early[10], 0.0f, 1e-6);
    EXPECT_NEAR(early[19], 0.009f, 1e-6) << "then the clip from its start";

    t.step(5); // 0.1 s in, the game pauses the music
    source.pause();
    EXPECT_NEAR(pull_timed(played + 0.010, 88, 1000)[0], 0.010f, 1e-6);
    std::vector<float> at = pull_timed(played + 0.098, 4, 1000);
    EXPECT_NEAR(at[0], 0.098f, 1e-6);
    EXPECT_NEAR(at[1], 0.099f, 1e-6);
    EXPECT_EQ(at[3], 0.0f) << "faded out at the pause";

    t.step(10);
    EXPECT_EQ(pull_timed(played + 0.102, 201, 1000)[200], 0.0f);
    source.resume();
    auto click = make_clip("click", 0.005, 1000, 1, [](std::size_t, int) { return 0.5f; });
    source.play_one_shot(click);
    // The pull that follows starts 3 ms after the game time of the resume and the click.
    std::vector<float> late = pull_timed(played + 0.303, 10, 1000);
    EXPECT_NEAR(late[9], 0.100f + 0.003f + 0.009f, 1e-6)
        << "the music picks up where the game has it now: no offset from the late pull";
    EXPECT_NEAR(late[4], 0.5f + 0.107f, 1e-6) << "the click plays whole, late";
    EXPECT_NEAR(late[5], 0.108f, 1e-6) << "and is over after its 5 frames";
    EXPECT_EQ(mixer().render_stats().late_commands, 2u);
}

// Music paused and resumed many times while every change reaches the renderer a frame late:
// each sample is still the clip frame the game's own position says, so no pause leaves an
// offset behind.
TEST_F(MixerTest, PausesAndResumesLeaveNoOffset) {
    // A tenth of the slope, so ten seconds stay below full scale.
    source.set_clip(make_clip("slope", 10.0, 1000, 1,
                              [](std::size_t f, int) { return static_cast<float>(f) / 10000.0f; }));
    source.play();
    t.step();
    int checked = 0;
    for (int k = 0; k < 200; ++k) {
        std::vector<float> frame = pull_timed(now(), 20, 1000);
        if (source.is_playing()) {
            EXPECT_NEAR(frame[10], static_cast<float>((source.time() + 0.010) / 10), 1e-6) << k;
            ++checked;
        }
        if (k % 17 == 5) source.pause();
        if (k % 17 == 11) source.resume();
        t.step();
    }
    EXPECT_GT(checked, 100);
}

// The renderer is not pulled while the game makes more changes than the queue holds: once
// pulled again it plays the game's state as it stands, not a stale or partial one.
TEST_F(MixerTest, AFullQueueSendsTheWholeStateAgain) {
    source.set_clip(make_clip("slope", 10.0, 1000, 1, slope));
    for (int i = 0; i < 600; ++i) {
        source.play();
        source.pause();
    }
    source.resume();
    t.step(5);
    pull_timed(now(), 1, 1000); // what was queued
    t.step();                   // the state again
    std::vector<float> out = pull_timed(now(), 4, 1000);
    EXPECT_NEAR(out[2], static_cast<float>(source.time() + 0.002), 1e-6) << "after the fade-in";
    EXPECT_NEAR(out[3], static_cast<float>(source.time() + 0.003), 1e-6);
    EXPECT_GT(source.time(), 0.1);
}

// The device thread pulls while game code plays, stops and fires one-shots.
TEST_F(MixerTest, PullsFromTheAudioThreadWhileTheGameChangesSources) {
    auto clip = make_clip("bed", 0.5, 44100, 2, [](std::size_t f, int) {
        return 0.5f * static_cast<float>(std::sin(0.03 * static_cast<double>(f)));
    });
    std::atomic<bool> running = true;
    std::atomic<bool> in_range = true;
    std::thread device([&] {
        std::vector<float> out(512 * 2);
        while (running) {
            mixer().mix(out.data(), 512, 2, 48000);
            for (float s : out)
                if (s < -1.0f || s > 1.0f) in_range = false;
        }
    });
    for (int i = 0; i < 300; ++i) {
        source.set_clip(clip);
        source.play();
        source.play_one_shot(clip, 0.3f);
        if (i % 3 == 0) source.stop();
        if (i % 5 == 0) source.clear_clip();
        t.step();
    }
    running = false;
    device.join();
    EXPECT_TRUE(in_range);
}

TEST(SpscQueue, KeepsOrderAndRefusesWhenFull) {
    SpscQueue<int, 4> queue;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(queue.push(i));
    EXPECT_FALSE(queue.push(4)) << "full";
    EXPECT_EQ(queue.free_space(), 0u);
    int out = -1;
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(queue.push(4)) << "room again";
    for (int expected = 1; expected <= 4; ++expected) {
        ASSERT_NE(queue.front(), nullptr);
        EXPECT_EQ(*queue.front(), expected);
        queue.pop_front();
    }
    EXPECT_EQ(queue.front(), nullptr);

    // Across threads, every item arrives once and in order.
    SpscQueue<std::uint64_t, 64> shared;
    constexpr std::uint64_t kItems = 200000;
    std::thread producer([&] {
        for (std::uint64_t i = 0; i < kItems;)
            if (shared.push(i)) ++i;
    });
    std::uint64_t next = 0;
    bool in_order = true;
    while (next < kItems) {
        std::uint64_t item = 0;
        if (!shared.pop(item)) continue;
        in_order = in_order && item == next;
        ++next;
    }
    producer.join();
    EXPECT_TRUE(in_order);
}
