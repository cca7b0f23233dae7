// `tapline window` with its sound written to a file (--audio-out) under SDL's dummy audio
// driver, in real time: what the player would hear, measured against the game's clock.
//
// A first run (see FirstRunScript) whose first song is a generated one of its own. The trace
// says when the game played, paused and resumed the music, and at which game time the
// recording's first frame is heard; the recording says where the music's content actually is.
// Music position p is due at game time play + p + pauses + the output latency, which is where
// the chart's notes reach the line when the player's sound delay is that latency.
//
// The machine may be too busy to keep real time (other builds and tests running beside this
// one). A thread of this test measures how late the scheduler wakes it while the game runs. When
// it stalled, the game cannot be on time through the stall; it must catch up: most sounds on
// time, the middle one too, and the recording no longer than the run by more than the stalls.
// Only a machine that kept time is held to every sound.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/ogg_decoder.h"
#include "tests/cli/sound_check.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tapline::testing;

namespace {

// A wake-up about as late as one of the device's buffers lasts (512 frames at 48 kHz are 11 ms).
// The game's own threads, busier than this one, are woken later still: on a machine at a load
// of 24 on 15 cores this thread saw 19 ms while the game's sound jumped twice.
constexpr double kStall = 0.01;

// How late the scheduler wakes a thread that sleeps 5 ms at a time, from construction to stop().
class SchedulerProbe {
public:
    struct Report {
        double max_late = 0; // seconds
        double stalled = 0;  // seconds lost in wake-ups later than kStall
        int stalls = 0;
        bool kept_time() const { return max_late < kStall; }
    };

    Report stop() {
        m_thread.request_stop();
        m_thread.join();
        return m_report;
    }

private:
    void run(const std::stop_token& stop) {
        using Clock = std::chrono::steady_clock;
        while (!stop.stop_requested()) {
            const auto due = Clock::now() + std::chrono::milliseconds(5);
            std::this_thread::sleep_until(due);
            const double late = std::chrono::duration<double>(Clock::now() - due).count();
            m_report.max_late = std::max(m_report.max_late, late);
            if (late > kStall) {
                ++m_report.stalls;
                m_report.stalled += late;
            }
        }
    }

    Report m_report; // the thread's until stop()
    std::jthread m_thread{[this](const std::stop_token& stop) { run(stop); }};
};

// A sound measured in the recording: seconds later than it was due (HUGE_VAL where it was not
// found), and where it is in its clip.
struct Heard {
    double position;
    double offset;
};

// Each within `tolerance` on a machine that kept time; on one that stalled, most of them and the
// middle one.
void ExpectOnTime(const std::vector<Heard>& sounds, double tolerance, bool kept_time,
                  const std::string& what) {
    ASSERT_FALSE(sounds.empty()) << what;
    if (kept_time) {
        for (const Heard& h : sounds)
            EXPECT_LT(std::abs(h.offset), tolerance) << what << " at " << h.position << " s";
        return;
    }
    std::vector<double> offsets;
    for (const Heard& h : sounds)
        offsets.push_back(std::abs(h.offset));
    const auto on_time =
        std::count_if(offsets.begin(), offsets.end(), [&](double o) { return o < tolerance; });
    EXPECT_GE(2 * on_time, static_cast<long>(offsets.size())) << what << ": most on time";
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    EXPECT_LT(offsets[offsets.size() / 2], tolerance) << what << ": the middle one on time";
}

void CheckWhatIsHeard(const fs::path& folder, const SyncSong& sync) {
    const fs::path assets = MakeSongAssets(folder, sync);
    auto song = platform::decode_ogg_file(assets / "Music" / "PebbleParade.ogg", "song");
    ASSERT_TRUE(song) << song.error().message;
    ASSERT_GT((*song)->length(), sync.seconds);

    const fs::path script = folder / "script.txt";
    const fs::path trace_file = folder / "trace.jsonl";
    const fs::path wav_file = folder / "out.wav";
    std::ofstream(script) << FirstRunScript(sync);
    // The window is small: nothing here looks at the pictures, and drawing them costs the CPU
    // the sound is measured on.
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
        std::string(TAPLINE_BINARY_DIR) + "/cli/tapline window --size 144x256 --assets " +
        assets.string() + " --script " + script.string() + " --trace " + trace_file.string() +
        " --audio-out " + wav_file.string() + " 2>" + (folder / "err").string();
    SchedulerProbe probe;
    const int code = Shell(command);
    const SchedulerProbe::Report machine = probe.stop();
    std::printf("the scheduler woke this test up to %.1f ms late, %d times over %.0f ms (%.3f s "
                "in all)%s\n",
                machine.max_late * 1000, machine.stalls, kStall * 1000, machine.stalled,
                machine.kept_time() ? "" : ": the machine did not keep real time");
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
    // A stall is jumped over, so that the sounds after it are placed afresh.
    if (machine.kept_time()) {
        EXPECT_EQ(stats[0]["jumps"], 0) << stats[0];
    }
    // The recording begins before the first step, by as long as the start took (longer on a
    // busy machine), and ends as the last step is heard.
    const json frame_stats = Events(trace, "frame_stats").at(0);
    EXPECT_NEAR(wav->frames() / static_cast<double>(wav->rate),
                wav_time(frame_stats["steps"].get<double>() * kFrame), 0.25 + machine.stalled)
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
    std::vector<Heard> welcome_heard;
    for (double p : {0.5, 1.5, 2.5, 3.5, (welcome_end - welcome) - 0.5}) {
        const Offset o = Measure(*wav, wav_time(welcome + p), **welcome_clip, p);
        welcome_heard.push_back({p, o.correlation > 0.8 ? o.seconds : HUGE_VAL});
    }
    ExpectOnTime(welcome_heard, 0.005, machine.kept_time(), "the welcome track");

    // The metronome: each click heard its latency after the frame that played it. The first
    // comes in the scene's first frame, which may wait for its first drawing; a sound asked for
    // late plays whole, late.
    auto metronome = platform::decode_ogg_file(
        fs::path(TAPLINE_BINARY_DIR) / "generated" / "Sounds" / "metronome.ogg", "metronome");
    ASSERT_TRUE(metronome);
    std::vector<Heard> clicks;
    bool first = true;
    for (const json& sfx : Events(trace, "sfx")) {
        if (sfx["name"] != "metronome" || std::exchange(first, false)) continue;
        const double at = sfx["frame"].get<double>() * kFrame;
        clicks.push_back({at, Measure(*wav, wav_time(at) + 0.05, **metronome, 0.05, 0.1).seconds});
    }
    EXPECT_GE(clicks.size(), 3u);
    ExpectOnTime(clicks, 0.002, machine.kept_time(), "the click");

    // The song, through its note tutorials' stops and the pause.
    const MusicPlay play(music, "PebbleParade");
    ASSERT_GE(play.played, 0);
    ASSERT_GE(play.pauses.size(), 2u) << "note tutorials and the pause";
    const std::vector<double> checked =
        NotesToCheck(assets / "Data" / "Note" / "PebbleParade.json", play);
    ASSERT_GT(checked.size(), 20u);
    ASSERT_GT(checked.back(), sync.seconds - 10);
    // The instrument finds a shift it is given.
    const double heard = wav_time(play.due(checked[5]));
    EXPECT_NEAR(Measure(*wav, heard + 0.004, **song, checked[5]).seconds -
                    Measure(*wav, heard, **song, checked[5]).seconds,
                -0.004, 0.001);
    double worst = 0;
    std::vector<Heard> notes;
    for (double t : checked) {
        const Offset o = Measure(*wav, wav_time(play.due(t)), **song, t);
        if (o.correlation < 0.8) continue; // under a popup's sound
        notes.push_back({t, o.seconds});
        worst = std::max(worst, std::abs(o.seconds));
    }
    const std::size_t measured = notes.size();
    // Under the popups' sounds a fifth may not be told; on a stalled machine, late ones neither.
    EXPECT_GE(measured, checked.size() * (machine.kept_time() ? 4 : 1) / 5);
    ExpectOnTime(notes, 0.005, machine.kept_time(), "the note");
    std::printf("notes measured: %zu of %zu, worst offset %.2f ms, latency %.2f ms\n%s\n", measured,
                checked.size(), worst * 1000, latency * 1000, stats[0].dump().c_str());
}

} // namespace

// Every test pass runs a short song in real time; the three-minute one is a measurement of its
// own (ctest -L realtime-long), minutes long.
TEST_F(WindowRun, WhatIsHeardKeepsToTheGamesClock) {
    CheckWhatIsHeard(folder, kShortSong);
}

TEST_F(WindowRun, WhatIsHeardKeepsToTheGamesClockOverThreeMinutes) {
    CheckWhatIsHeard(folder, kThreeMinuteSong);
}
