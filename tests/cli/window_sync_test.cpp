// `tapline window` with its sound written to a file (--audio-out) under SDL's dummy audio
// driver, in real time: what the player would hear, measured against the game's clock.
//
// A first run (see FirstRunScript) whose first song is a generated three-minute one. The trace
// says when the game played, paused and resumed the music, and at which game time the
// recording's first frame is heard; the recording says where the music's content actually is.
// Music position p is due at game time play + p + pauses + the output latency, which is where
// the chart's notes reach the line when the player's sound delay is that latency.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/ogg_decoder.h"
#include "tests/cli/sound_check.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tapline::testing;

TEST_F(WindowRun, WhatIsHeardKeepsToTheGamesClock) {
    const fs::path assets = MakeLongSongAssets(folder);
    auto song = platform::decode_ogg_file(assets / "Music" / "PebbleParade.ogg", "song");
    ASSERT_TRUE(song) << song.error().message;
    ASSERT_GT((*song)->length(), 180);

    const fs::path script = folder / "script.txt";
    const fs::path trace_file = folder / "trace.jsonl";
    const fs::path wav_file = folder / "out.wav";
    std::ofstream(script) << FirstRunScript();
    // The window is small: nothing here looks at the pictures, and drawing them costs the CPU
    // the sound is measured on.
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
        std::string(TAPLINE_BINARY_DIR) + "/cli/tapline window --size 144x256 --assets " +
        assets.string() + " --script " + script.string() + " --trace " + trace_file.string() +
        " --audio-out " + wav_file.string() + " 2>" + (folder / "err").string();
    const int code = Shell(command);
    std::ifstream err_file(folder / "err");
    const std::string err((std::istreambuf_iterator<char>(err_file)), {});
    const std::vector<json> trace = ReadTrace(trace_file);
    ASSERT_EQ(code, 0) << err << (trace.empty() ? "" : trace.back().dump());
    const std::vector<json> audio = Events(trace, "audio");
    ASSERT_EQ(audio.size(), 1u);
    const double latency = audio[0]["latencyMs"].get<double>() / 1000;
    const std::vector<json> clock = Events(trace, "audio_clock");
    ASSERT_EQ(clock.size(), 1u);
    const double first_heard = clock[0]["firstFrameGameTime"].get<double>();
    auto wav = platform::read_wav(wav_file);
    ASSERT_TRUE(wav) << wav.error().message;
    ASSERT_EQ(wav->rate, audio[0]["rate"].get<int>());
    // Where in the recording the sound the game made at a game time is heard.
    auto wav_time = [&](double game_time) { return game_time + latency - first_heard; };

    const std::vector<json> stats = Events(trace, "audio_stats");
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0]["recordDroppedFrames"], 0);
    EXPECT_EQ(stats[0]["jumps"], 0) << stats[0];
    const json frame_stats = Events(trace, "frame_stats").at(0);
    EXPECT_NEAR(wav->frames() / static_cast<double>(wav->rate),
                frame_stats["steps"].get<double>() * kFrame, 0.25)
        << "the recording lasts as long as the run";

    // The lobby's welcome track: in the recording from where the game played it until it was
    // taken off for calibration, and it is that track.
    const std::vector<json> music = Events(trace, "music");
    ASSERT_GE(music.size(), 3u);
    ASSERT_EQ(music[0]["clip"], "Let's Trap");
    ASSERT_EQ(music[0]["op"], "play");
    ASSERT_EQ(music[1]["op"], "remove");
    const double welcome = music[0]["frame"].get<double>() * kFrame;
    const double welcome_end = music[1]["frame"].get<double>() * kFrame;
    EXPECT_LT(Rms(*wav, wav_time(welcome) - 0.5, wav_time(welcome) - 0.05), 1e-6);
    EXPECT_GT(Rms(*wav, wav_time(welcome), wav_time(welcome_end)), 0.05) << "not silent";
    auto welcome_clip = platform::decode_ogg_file(
        fs::path(TAPLINE_BINARY_DIR) / "generated" / "Music" / "Let's Trap.ogg", "welcome");
    ASSERT_TRUE(welcome_clip);
    for (double p : {0.5, 1.5, 2.5, 3.5, (welcome_end - welcome) - 0.5}) {
        SCOPED_TRACE(p);
        const Offset o = Measure(*wav, wav_time(welcome + p), **welcome_clip, p);
        EXPECT_GT(o.correlation, 0.8) << "the welcome track";
        EXPECT_LT(std::abs(o.seconds), 0.005) << o.seconds;
    }

    // The metronome: each click heard its latency after the frame that played it. The first
    // comes in the scene's first frame, which may wait for its first drawing; a sound asked for
    // late plays whole, late.
    auto metronome = platform::decode_ogg_file(
        fs::path(TAPLINE_BINARY_DIR) / "generated" / "Sounds" / "metronome.ogg", "metronome");
    ASSERT_TRUE(metronome);
    int clicks = 0;
    bool first = true;
    for (const json& sfx : Events(trace, "sfx")) {
        if (sfx["name"] != "metronome" || std::exchange(first, false)) continue;
        const Offset o = Measure(*wav, wav_time(sfx["frame"].get<double>() * kFrame) + 0.05,
                                 **metronome, 0.05, 0.1);
        EXPECT_LT(std::abs(o.seconds), 0.002) << "click " << clicks << ": " << o.seconds;
        ++clicks;
    }
    EXPECT_GE(clicks, 3);

    // The song, through its note tutorials' stops and the pause.
    const MusicPlay play(music, "PebbleParade");
    ASSERT_GE(play.played, 0);
    ASSERT_GE(play.pauses.size(), 2u) << "note tutorials and the pause";
    const std::vector<double> checked =
        NotesToCheck(assets / "Data" / "Note" / "PebbleParade.json", play);
    ASSERT_GT(checked.size(), 20u);
    ASSERT_GT(checked.back(), 170);
    // The instrument finds a shift it is given.
    EXPECT_NEAR(Measure(*wav, wav_time(play.due(checked[5])) + 0.004, **song, checked[5]).seconds,
                -0.004, 0.001);
    double worst = 0;
    std::size_t measured = 0;
    for (double t : checked) {
        const Offset o = Measure(*wav, wav_time(play.due(t)), **song, t);
        if (o.correlation < 0.8) continue; // under a popup's sound
        ++measured;
        EXPECT_LT(std::abs(o.seconds), 0.005) << "note at " << t << " s heard " << o.seconds;
        worst = std::max(worst, std::abs(o.seconds));
    }
    EXPECT_GE(measured, checked.size() * 4 / 5);
    std::printf("notes measured: %zu of %zu, worst offset %.2f ms, latency %.2f ms\n%s\n", measured,
                checked.size(), worst * 1000, latency * 1000, stats[0].dump().c_str());
}
