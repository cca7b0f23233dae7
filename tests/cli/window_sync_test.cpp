// `tapline window` with its sound written to a file (--audio-out) under SDL's dummy audio
// driver, in real time: what the player would hear, measured against the game's clock.
//
// A first run: the lobby's welcome track, calibration's metronome, then the first song — here a
// generated three-minute song — played by the autoplayer through its note tutorials, with a
// pause and the resume countdown in the middle. The trace says when the game played, paused and
// resumed the music, and at which game time the recording's first frame is heard; the recording
// says where the music's content actually is. Music position p is due at game time play + p +
// pauses + the output latency, which is where the chart's notes reach the line when the player's
// sound delay is that latency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/audio/ogg_decoder.h"
#include "platform/audio/wav_writer.h"
#include "tests/cli/window_run.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tapline::testing;

namespace {

constexpr double kFrame = 0.02;

// The game's assets with the first catalogue song replaced by a three-minute one.
constexpr const char* kLongSong = R"(# Three minutes of steady drums for measuring sync.
name: PebbleParade
title: Pebble Parade
bpm: 120
key: C major
sections: intro 4, verse 16, chorus 16, break 4, verse 16, chorus 16, bridge 8, chorus 8, outro 2
instruments: drums pop, bass pluck, pad warm, lead bell
seed: 11
music: shipped
tracks: Easy
tutorial: yes
)";

// Energy of the first difference (attacks of drums and notes) of channel-summed sound, in bins of
// `bin` seconds, from `from` seconds on.
std::vector<double> Attacks(const float* samples, std::size_t frames, int channels, int rate,
                            double from, double seconds, double bin) {
    const auto per = std::max<std::size_t>(1, static_cast<std::size_t>(bin * rate));
    const auto bins = static_cast<std::size_t>(seconds / bin);
    std::vector<double> energy(bins, 0.0);
    const auto first = static_cast<long long>(std::llround(from * rate));
    for (std::size_t b = 0; b < bins; ++b) {
        double sum = 0;
        for (std::size_t k = 0; k < per; ++k) {
            const long long i = first + static_cast<long long>(b * per + k);
            if (i < 1 || i >= static_cast<long long>(frames)) continue;
            for (int c = 0; c < channels; ++c) {
                const auto at = static_cast<std::size_t>(i) * static_cast<std::size_t>(channels);
                const double change =
                    samples[at + static_cast<std::size_t>(c)] -
                    samples[at - static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
                sum += change * change;
            }
        }
        energy[b] = sum;
    }
    return energy;
}

// Seconds by which the sound around `heard` in the recording is later than the clip's around
// `position`, by the best correlation of their attacks within +-`search`.
struct Offset {
    double seconds = 0;
    double correlation = 0;
};
Offset Measure(const platform::WavData& wav, double heard, const platform::AudioClip& clip,
               double position, double window = 0.25, double search = 0.03) {
    constexpr double kBin = 0.0005;
    const std::vector<double> reference =
        Attacks(clip.samples().data(), clip.frame_count(), clip.channels(), clip.sample_rate(),
                position - window / 2, window, kBin);
    const std::vector<double> recorded =
        Attacks(wav.samples.data(), wav.frames(), wav.channels, wav.rate,
                heard - window / 2 - search, window + 2 * search, kBin);
    const auto lags = static_cast<int>(search / kBin);
    std::vector<double> scores;
    double norm_ref = 0;
    for (double v : reference)
        norm_ref += v * v;
    for (int lag = -lags; lag <= lags; ++lag) {
        double dot = 0, norm = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const double r = recorded[i + static_cast<std::size_t>(lag + lags)];
            dot += r * reference[i];
            norm += r * r;
        }
        scores.push_back(norm > 0 && norm_ref > 0 ? dot / std::sqrt(norm * norm_ref) : 0);
    }
    const auto best =
        static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
    double refine = 0;
    if (best > 0 && best + 1 < static_cast<int>(scores.size())) {
        const double a = scores[static_cast<std::size_t>(best - 1)];
        const double b = scores[static_cast<std::size_t>(best)];
        const double c = scores[static_cast<std::size_t>(best + 1)];
        if (a - 2 * b + c < 0) refine = 0.5 * (a - c) / (a - 2 * b + c);
    }
    return {(best - lags + refine) * kBin, scores[static_cast<std::size_t>(best)]};
}

double Rms(const platform::WavData& wav, double from, double to) {
    const auto a = static_cast<std::size_t>(std::max(0.0, from) * wav.rate);
    const auto b = std::min(wav.frames(), static_cast<std::size_t>(to * wav.rate));
    double sum = 0;
    for (std::size_t i = a * static_cast<std::size_t>(wav.channels);
         i < b * static_cast<std::size_t>(wav.channels); ++i)
        sum += wav.samples[i] * wav.samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>((b - a) * wav.channels)) : 0;
}

} // namespace

TEST_F(WindowRun, WhatIsHeardKeepsToTheGamesClock) {
    // The assets, with the long song in place of the first one.
    const fs::path assets = folder / "assets";
    fs::copy(fs::path(TAPLINE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    fs::remove_all(assets / "Songs");
    fs::create_directories(assets / "Songs");
    std::ofstream(assets / "Songs" / "long.txt") << kLongSong;
    const std::string assetgen = std::string(TAPLINE_BINARY_DIR) + "/tools/tapline_assetgen";
    ASSERT_EQ(Shell(assetgen + " charts " + assets.string() + " >/dev/null"), 0);
    ASSERT_EQ(Shell(assetgen + " song " + (assets / "Songs" / "long.txt").string() + " " +
                    assets.string() + " >/dev/null"),
              0);
    auto song = platform::decode_ogg_file(assets / "Music" / "PebbleParade.ogg", "song");
    ASSERT_TRUE(song) << song.error().message;
    ASSERT_GT((*song)->length(), 180);

    const fs::path script = folder / "script.txt";
    const fs::path trace_file = folder / "trace.jsonl";
    const fs::path wav_file = folder / "out.wav";
    const std::string popups = "Managers/PopupManager/PopupCanvas/PopupParent/";
    std::ofstream(script) << "until scene Lobby\n"
                             "seconds 5\n"
                             "until popup PopupTutorialBlocker\n"
                             "click " +
                                 popups +
                                 "PopupTutorialBlocker/Checker\n"
                                 "until scene SyncRhythm 3000\n"
                                 "seconds 4.5\n"
                                 "click Canvas/ButtonConfirm\n"
                                 "until scene Game 3000\n"
                                 "frames 20\n"
                                 "click DifficultyButtons/DifficultyButton\n"
                                 "autoplay on\n"
                                 "seconds 100\n"
                                 // A first game has no menu: going to the background pauses it
                                 // and opens the resume countdown.
                                 "background\n"
                                 "frames 30\n"
                                 "foreground\n"
                                 "until popup PopupGameResult 20000\n";
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
        std::string(TAPLINE_BINARY_DIR) + "/cli/tapline window --assets " + assets.string() +
        " --script " + script.string() + " --trace " + trace_file.string() + " --audio-out " +
        wav_file.string() + " 2>" + (folder / "err").string();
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
    // Game time at which a recorded second is heard, and back.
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
    for (double p : {0.5, 2.0, (welcome_end - welcome) - 0.5}) {
        SCOPED_TRACE(p);
        const Offset o = Measure(*wav, wav_time(welcome + p), **welcome_clip, p);
        EXPECT_GT(o.correlation, 0.9) << "the welcome track";
        EXPECT_LT(std::abs(o.seconds), 0.005) << o.seconds;
    }

    // The metronome: each click heard its latency after the frame that played it.
    auto metronome = platform::decode_ogg_file(
        fs::path(TAPLINE_BINARY_DIR) / "generated" / "Sounds" / "metronome.ogg", "metronome");
    ASSERT_TRUE(metronome);
    int clicks = 0;
    for (const json& sfx : Events(trace, "sfx")) {
        if (sfx["name"] != "metronome") continue;
        const Offset o = Measure(*wav, wav_time(sfx["frame"].get<double>() * kFrame) + 0.05,
                                 **metronome, 0.05, 0.1);
        EXPECT_LT(std::abs(o.seconds), 0.002) << "click " << clicks << ": " << o.seconds;
        ++clicks;
    }
    EXPECT_GE(clicks, 4);

    // The song: played, paused for each note tutorial and for the pause menu, resumed.
    struct Pause {
        double position; // music position at which it paused
        double length;   // game seconds it stayed paused
    };
    double played = -1;
    double paused_at = -1;
    std::vector<Pause> pauses;
    double paused_total = 0;
    for (const json& m : music) {
        if (m["clip"] != "PebbleParade") continue;
        const double t = m["frame"].get<double>() * kFrame;
        if (m["op"] == "play") played = t;
        if (m["op"] == "pause") paused_at = t;
        if (m["op"] == "resume" && paused_at >= 0) {
            pauses.push_back({paused_at - played - paused_total, t - paused_at});
            paused_total += t - paused_at;
            paused_at = -1;
        }
    }
    ASSERT_GE(played, 0);
    ASSERT_GE(pauses.size(), 2u) << "note tutorials and the pause";
    auto due = [&](double position) {
        double at = played + position;
        for (const Pause& pause : pauses)
            if (pause.position <= position) at += pause.length;
        return at;
    };
    // Every note's moment, as the chart has it.
    std::ifstream chart_file(assets / "Data" / "Note" / "PebbleParade.json");
    const json chart = json::parse(chart_file);
    std::vector<double> notes;
    for (const json& note : chart["tracks"][0]["notes"])
        notes.push_back(note["time"].get<double>());
    ASSERT_GT(notes.back(), 170);
    const double menu_pause = pauses.back().position;
    std::vector<double> checked;
    for (double t : notes) {
        const bool start = t < notes[15];
        const bool after_pause = t > menu_pause + 1 && t < menu_pause + 10;
        const bool end = t > notes.back() - 10;
        if (start || after_pause || end) checked.push_back(t);
    }
    // The instrument finds a shift it is given.
    EXPECT_NEAR(Measure(*wav, wav_time(due(checked[5])) + 0.004, **song, checked[5]).seconds,
                -0.004, 0.001);
    double worst = 0;
    std::size_t measured = 0;
    for (double t : checked) {
        const Offset o = Measure(*wav, wav_time(due(t)), **song, t);
        if (o.correlation < 0.8) continue; // under a popup's sound
        ++measured;
        EXPECT_LT(std::abs(o.seconds), 0.005) << "note at " << t << " s heard " << o.seconds;
        worst = std::max(worst, std::abs(o.seconds));
    }
    EXPECT_GE(measured, checked.size() * 4 / 5);
    std::printf("notes measured: %zu of %zu, worst offset %.2f ms, latency %.2f ms\n%s\n", measured,
                checked.size(), worst * 1000, latency * 1000, stats[0].dump().c_str());
}
