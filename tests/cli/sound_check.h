#pragma once
// Measuring recorded sound against the game's clock, for the tests that run the game with
// --audio-out: a first run whose first song is a generated three-minute one, where in a
// recording a clip's content is, and when the game played, paused and resumed its music.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/wav_writer.h"
#include "tests/cli/window_run.h"

namespace tapline::testing {

inline constexpr double kFrame = 0.02;

// The game's assets with the first catalogue song replaced by a three-minute one.
inline constexpr const char* kLongSong = R"(# Three minutes of steady drums for measuring sync.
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
inline std::vector<double> Attacks(const float* samples, std::size_t frames, int channels, int rate,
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
inline Offset Measure(const platform::WavData& wav, double heard, const platform::AudioClip& clip,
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

inline double Rms(const platform::WavData& wav, double from, double to) {
    const auto a = static_cast<std::size_t>(std::max(0.0, from) * wav.rate);
    const auto b = std::min(wav.frames(), static_cast<std::size_t>(to * wav.rate));
    double sum = 0;
    for (std::size_t i = a * static_cast<std::size_t>(wav.channels);
         i < b * static_cast<std::size_t>(wav.channels); ++i)
        sum += wav.samples[i] * wav.samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>((b - a) * wav.channels)) : 0;
}

// The game's assets in `folder`/assets, with the long song in place of the first one (its chart
// written, its music synthesised); answers the folder.
inline std::filesystem::path MakeLongSongAssets(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path assets = folder / "assets";
    fs::copy(fs::path(TAPLINE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    fs::remove_all(assets / "Songs");
    fs::create_directories(assets / "Songs");
    std::ofstream(assets / "Songs" / "long.txt") << kLongSong;
    const std::string assetgen = std::string(TAPLINE_BINARY_DIR) + "/tools/tapline_assetgen";
    EXPECT_EQ(Shell(assetgen + " charts " + assets.string() + " >/dev/null"), 0);
    EXPECT_EQ(Shell(assetgen + " song " + (assets / "Songs" / "long.txt").string() + " " +
                    assets.string() + " >/dev/null"),
              0);
    return assets;
}

// A new player's first run: the lobby with its welcome track, calibration's metronome, then the
// first song played by the autoplayer through its note tutorials, paused in the middle (a
// first game has no menu: going to the background pauses it and opens the resume countdown).
inline std::string FirstRunScript() {
    const std::string popups = "Managers/PopupManager/PopupCanvas/PopupParent/";
    return "until scene Lobby\n"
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
           "background\n"
           "frames 30\n"
           "foreground\n"
           "until popup PopupGameResult 20000\n";
}

// When a song's music was heard to be due, from the trace's `music` events: played at a game
// time, paused at music positions for some game seconds.
struct MusicPlay {
    struct Pause {
        double position; // music position at which it paused
        double length;   // game seconds it stayed paused
    };
    double played = -1;
    std::vector<Pause> pauses;

    MusicPlay(const std::vector<nlohmann::json>& music, const std::string& clip) {
        double paused_at = -1;
        double paused_total = 0;
        for (const nlohmann::json& m : music) {
            if (m["clip"] != clip) continue;
            const double t = m["frame"].get<double>() * kFrame;
            if (m["op"] == "play") played = t;
            if (m["op"] == "pause") paused_at = t;
            if (m["op"] == "resume" && paused_at >= 0) {
                pauses.push_back({paused_at - played - paused_total, t - paused_at});
                paused_total += t - paused_at;
                paused_at = -1;
            }
        }
    }
    // The game time at which music position `position` is due.
    double due(double position) const {
        double at = played + position;
        for (const Pause& pause : pauses)
            if (pause.position <= position) at += pause.length;
        return at;
    }
};

// The chart's note times to check: the first fifteen, those just after the last pause, and
// those of the last ten seconds.
inline std::vector<double> NotesToCheck(const std::filesystem::path& chart_file,
                                        const MusicPlay& play) {
    std::ifstream in(chart_file);
    const nlohmann::json chart = nlohmann::json::parse(in);
    std::vector<double> notes;
    for (const nlohmann::json& note : chart["tracks"][0]["notes"])
        notes.push_back(note["time"].get<double>());
    std::vector<double> checked;
    if (notes.size() < 16 || play.pauses.empty()) return checked;
    const double last_pause = play.pauses.back().position;
    for (double t : notes)
        if (t < notes[15] || (t > last_pause + 1 && t < last_pause + 10) || t > notes.back() - 10)
            checked.push_back(t);
    return checked;
}

} // namespace tapline::testing
