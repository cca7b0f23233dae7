/*
 * Checks what game code sees of an AudioSource: its state, position, clip and number of one-shots.
 * Nothing here pulls sound from the mixer, so positions move only through t.step(), by 0.02 s a
 * frame, while calls such as pause() or stop() are expected to show at once. The main clip and the
 * one-shots are followed separately, because they react differently to pausing, and the mixer's
 * voice count is the sum of both.
 */
#include <gtest/gtest.h>

#include "tests/platform/audio/audio_test_support.h"

using namespace platform;
using tapline::testing::make_clip;
using tapline::testing::SourceFixture;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own engine, already
// stepped once, and a source without a clip.
class AudioSourceTest : public ::testing::Test, public SourceFixture {};

} // namespace

// Positions are whole samples of game time: at 1000 Hz and 50 fps, 20 samples a frame.
TEST_F(AudioSourceTest, PlayPauseResumeStopFollowGameTime) {
    source.set_clip(make_clip("tone", 1.0));
    source.play();
    EXPECT_TRUE(source.is_playing());
    t.step(10);
    EXPECT_DOUBLE_EQ(source.time(), 0.2);

    source.pause();
    EXPECT_FALSE(source.is_playing());
    EXPECT_TRUE(source.is_paused());
    t.step(10);
    EXPECT_DOUBLE_EQ(source.time(), 0.2) << "a paused source keeps its place";

    source.resume();
    EXPECT_TRUE(source.is_playing());
    // Five frames add 0.1 s to the 0.2 s held at the pause; the ten paused frames count for
    // nothing.
    t.step(5);
    EXPECT_DOUBLE_EQ(source.time(), 0.3) << "resume goes on from where it paused";

    source.play();
    EXPECT_DOUBLE_EQ(source.time(), 0.0) << "play starts again from the beginning";
    t.step(2);

    source.stop();
    EXPECT_EQ(source.state(), PlaybackState::Stopped);
    EXPECT_DOUBLE_EQ(source.time(), 0.0);
    // Only a paused source can resume. stop() gave up the position, so there is nothing to go on
    // from.
    source.resume();
    t.step();
    EXPECT_FALSE(source.is_playing()) << "resume after stop plays nothing";
    EXPECT_NE(source.clip(), nullptr) << "stop keeps the clip";
}

TEST_F(AudioSourceTest, NonLoopingClipEndsAndStaysOnTheSource) {
    auto clip = make_clip("sting", 0.1);
    source.set_clip(clip);
    source.play();
    t.step(4);
    EXPECT_TRUE(source.is_playing());
    EXPECT_DOUBLE_EQ(source.time(), 0.08);
    // The clip has 100 samples and four frames used 80. The fifth lands exactly on 100, and
    // reaching the length already counts as the end.
    t.step();
    EXPECT_FALSE(source.is_playing());
    EXPECT_EQ(source.clip(), clip);
    source.resume();
    EXPECT_FALSE(source.is_playing()) << "an ended clip is stopped, not paused";
    source.play();
    EXPECT_TRUE(source.is_playing()) << "and plays again from the start";
}

TEST_F(AudioSourceTest, LoopingClipWrapsAround) {
    source.set_clip(make_clip("loop", 0.1));
    source.set_loop(Loop::On);
    source.play();
    // Seven frames are 140 samples; less one turn of 100 that leaves 40, or 0.04 s.
    t.step(7); // 0.14 s
    EXPECT_TRUE(source.is_playing());
    EXPECT_NEAR(source.time(), 0.04, 1e-9);
    t.step(50); // a second more: ten whole turns
    // One sample lasts 0.001 s, so this tolerance would show a drift of even a single sample.
    EXPECT_NEAR(source.time(), 0.04, 1e-9) << "no drift over many frames";
}

TEST_F(AudioSourceTest, EmptyOrChangedClipPlaysNothing) {
    source.play();
    source.resume();
    EXPECT_FALSE(source.is_playing()) << "nothing to play without a clip";

    source.set_clip(make_clip("a", 1.0));
    source.play();
    t.step(3);
    // The old clip is still playing here, and the change alone must stop it, without a call to
    // stop() or a step.
    source.set_clip(make_clip("b", 1.0));
    EXPECT_FALSE(source.is_playing()) << "a new clip stops the old one";
    EXPECT_EQ(source.clip()->name(), "b");

    source.play();
    source.clear_clip();
    EXPECT_FALSE(source.is_playing());
    EXPECT_EQ(source.clip(), nullptr);
    source.resume();
    source.play();
    EXPECT_FALSE(source.is_playing());
}

TEST_F(AudioSourceTest, OneShotsLayerWithoutInterrupting) {
    source.set_clip(make_clip("music", 2.0));
    source.set_loop(Loop::On);
    source.play();
    auto click = make_clip("click", 0.05);
    auto sting = make_clip("sting", 0.2);
    source.play_one_shot(click);
    source.play_one_shot(click); // the same clip twice in one frame: both sound
    source.play_one_shot(sting, 0.5f);
    EXPECT_EQ(source.one_shot_count(), 3u);
    // Three one-shots and the main clip make four voices.
    EXPECT_EQ(mixer().active_voice_count(), 4u);

    // A click has 50 samples and is over after 60, while the sting still has 140 of its 200 to go.
    t.step(3); // 0.06 s: both clicks are over
    EXPECT_EQ(source.one_shot_count(), 1u);
    source.play_one_shot(click);
    EXPECT_EQ(source.one_shot_count(), 2u) << "a new one-shot leaves the sounding one alone";
    EXPECT_TRUE(source.is_playing());
    EXPECT_DOUBLE_EQ(source.time(), 0.06) << "one-shots never touch the main clip";

    source.pause();
    EXPECT_EQ(source.one_shot_count(), 2u) << "pause holds the main clip only";
    source.stop();
    EXPECT_EQ(source.one_shot_count(), 0u) << "stop silences everything";
}

TEST_F(AudioSourceTest, OnlyAnActiveSourceSounds) {
    source.set_clip(make_clip("music", 1.0));
    source.play();
    source.play_one_shot(make_clip("click", 0.5));
    // The checks follow without a step, so deactivation has to take effect inside this call. The
    // later play calls on the inactive object must be ignored, not queued.
    object.set_active(false);
    EXPECT_FALSE(source.is_playing()) << "deactivation stops the source";
    EXPECT_EQ(source.one_shot_count(), 0u);
    source.play();
    source.play_one_shot(make_clip("click", 0.5));
    EXPECT_FALSE(source.is_playing());
    EXPECT_EQ(source.one_shot_count(), 0u);
    object.set_active(true);
    source.play();
    EXPECT_TRUE(source.is_playing());
}

TEST_F(AudioSourceTest, DestroyedSourceLeavesTheMixer) {
    source.set_clip(make_clip("music", 1.0));
    source.play();
    source.play_one_shot(make_clip("click", 0.5));
    EXPECT_EQ(mixer().active_voice_count(), 2u);
    object.destroy();
    // The voices are counted after one more frame. From here only the mixer is asked, since the
    // fixture's object and source references belong to what was destroyed.
    t.step();
    EXPECT_EQ(mixer().active_voice_count(), 0u);
}

TEST(AudioSourceSetup, SettingsMadeBeforeWakingAreKept) {
    tapline::testing::TestEngine t;
    // Uses its own engine because the shared fixture has already run a frame. Settings made
    // between begin_build() and end_build() come before the source wakes, and waking must not
    // reset them.
    t.engine().begin_build();
    Object& object = t.engine().create_object("Music");
    auto& source = object.add_component<AudioSource>();
    // The defaults are read first, so Loop::On at the end is known to come from the setter.
    EXPECT_EQ(source.volume(), 1.0f);
    EXPECT_EQ(source.loop(), Loop::Off);
    source.set_clip(make_clip("song", 1.0));
    source.set_loop(Loop::On);
    source.set_volume(1.5f);
    t.engine().end_build();
    EXPECT_EQ(source.clip()->name(), "song");
    EXPECT_EQ(source.loop(), Loop::On);
    EXPECT_EQ(source.volume(), 1.0f) << "volume is limited to 0..1";
}
