/*
 * Plays effects and music through the sound manager of a running game. Effects are counted in the
 * event trace and on their audio source; music is followed through one channel as it is started,
 * paused, resumed, restarted and removed.
 */
#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "tests/support/game_app.h"

using namespace platform;
using tapline::testing::GameApp;
using tapline::testing::TestEngine;

TEST(Sound, UnknownNamesPlayNothingAndTheMusicChannelKeepsItsRules) {
    GameApp app;
    app.step();
    SoundManager& sound = SoundManager::Instance();
    app.device().clear_trace();
    sound.PlaySFX("no_such_effect");
    EXPECT_TRUE(app.Events("sfx").empty());
    sound.PlaySFX("sfx_jewel");
    sound.PlaySFX("sfx_jewel");
    EXPECT_EQ(app.Events("sfx").size(), 2u);
    EXPECT_EQ(sound.AS_SFX->one_shot_count(), 2u) << "both heard";

    // An effect clip serves as the music here, since PlayMusic takes a clip as well as a key.
    AudioClipRef click = SFXList::Instance().GetSFX("metronome");
    ASSERT_TRUE(click);
    sound.PlayMusic(click, true);
    sound.PlayMusic("no_such_song", false);
    EXPECT_EQ(sound.GetPlayingMusicClipName(), "metronome") << "an unknown key leaves it playing";
    sound.PauseMusic();
    EXPECT_EQ(sound.GetPlayingMusicClipName(), "");
    EXPECT_EQ(sound.GetPlayingMusicClip(), nullptr);
    sound.ResumeMusic();
    EXPECT_EQ(sound.GetPlayingMusicClip(), click);
    app.step(3);
    sound.PlayMusic(click, true);
    EXPECT_DOUBLE_EQ(sound.AS_Music->time(), 0) << "the same clip restarts";
    sound.RemoveMusic();
    // Resuming after a removal must not bring the old clip back.
    sound.ResumeMusic();
    EXPECT_EQ(sound.GetPlayingMusicClipName(), "");
    EXPECT_EQ(sound.AS_Music->clip(), nullptr);
}
