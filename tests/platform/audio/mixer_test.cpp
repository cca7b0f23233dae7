#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/platform/audio/audio_test_support.h"

using namespace platform;
using tapline::testing::make_clip;
using tapline::testing::SourceFixture;

namespace {

class MixerTest : public ::testing::Test, public SourceFixture {
protected:
    MixerTest() { mixer().set_clock(AudioClock::Device); }

    std::vector<float> pull(std::size_t frames, int channels, int rate) {
        std::vector<float> out(frames * static_cast<std::size_t>(channels), 99.0f);
        mixer().mix(out.data(), frames, channels, rate);
        return out;
    }
};

// Frame f of the ramp clip reads f / 10 on channel 0 and -f / 20 on channel 1.
float ramp(std::size_t f, int c) {
    return static_cast<float>(f) / (c == 0 ? 10.0f : -20.0f);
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

TEST_F(MixerTest, PullsAdvanceThePositionAndEndTheClip) {
    source.set_clip(make_clip("ramp", 0.05, 100, 1, ramp)); // 5 frames
    source.set_volume(0.5f);
    source.play();
    EXPECT_NEAR(pull(2, 1, 100)[1], 0.05f, 1e-6);
    EXPECT_DOUBLE_EQ(source.time(), 0.02);
    t.step(5);
    EXPECT_DOUBLE_EQ(source.time(), 0.02) << "with the device clock game time does not move it";

    const std::vector<float> out = pull(5, 1, 100);
    EXPECT_NEAR(out[2], 0.2f, 1e-6) << "the last frame, at half volume";
    EXPECT_EQ(out[3], 0.0f) << "silence after the end";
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

TEST_F(MixerTest, OneShotsAddUpAndAreDroppedOnTheMainThread) {
    source.set_clip(make_clip("bed", 1.0, 100, 1, [](std::size_t, int) { return 0.25f; }));
    source.play();
    auto click = make_clip("click", 0.02, 100, 1, [](std::size_t, int) { return 0.125f; });
    source.play_one_shot(click);
    source.play_one_shot(click, 0.5f);
    const std::vector<float> out = pull(3, 1, 100);
    EXPECT_NEAR(out[0], 0.25f + 0.125f + 0.0625f, 1e-6);
    EXPECT_NEAR(out[2], 0.25f, 1e-6) << "both clicks are over";
    EXPECT_EQ(source.one_shot_count(), 0u);
    EXPECT_EQ(click.use_count(), 3) << "finished one-shots wait for the main thread";
    t.step();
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

TEST_F(MixerTest, GameTimeClockPullsSilence) {
    mixer().set_clock(AudioClock::GameTime);
    source.set_clip(make_clip("ramp", 1.0, 100, 1, ramp));
    source.play();
    t.step(); // positions follow game time...
    for (float s : pull(4, 2, 100))
        EXPECT_EQ(s, 0.0f);
    EXPECT_DOUBLE_EQ(source.time(), 0.02) << "...and a pull does not move them";
}

TEST_F(MixerTest, AHugeTimeStepEndsWhatDoesNotLoopAndWrapsWhatDoes) {
    mixer().set_clock(AudioClock::GameTime);
    Object& other = t.engine().create_object("Other");
    AudioSource& looped = other.add_component<AudioSource>();
    looped.set_clip(make_clip("loop", 0.5, 44100, 1, ramp));
    looped.set_loop(Loop::On);
    looped.play();
    source.set_clip(make_clip("once", 0.5, 44100, 1, ramp));
    source.play();
    source.play_one_shot(make_clip("click", 0.1, 44100, 1, ramp));
    t.step();
    // A script's hitch: its frame count at 44.1 kHz fits no integer.
    for (double hitch : {3e38, 3e38, 1e300}) {
        FrameInput input;
        t.engine().run_frame(input, hitch);
    }
    EXPECT_FALSE(source.is_playing());
    EXPECT_EQ(source.one_shot_count(), 0u);
    EXPECT_TRUE(looped.is_playing());
    EXPECT_GE(looped.time(), 0.0);
    EXPECT_LT(looped.time(), 0.5);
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
