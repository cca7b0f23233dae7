// `tapline simulate --scroll-speed` and `--rate`: the scroll speed changes no judgement, and a
// game at a rate is judged in real time on the chart's stretched times, pays nothing and keeps
// the record.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "cli/simulate.h"
#include "platform/resources.h"

using nlohmann::ordered_json;

namespace {

const std::filesystem::path kFirstSong =
    std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets/Data/Note/PebbleParade.json";

SimulationSetup SongSetup(int track) {
    auto text = platform::read_file(kFirstSong);
    EXPECT_TRUE(text);
    auto read = tapline::read_chart(*text, kFirstSong.string());
    EXPECT_TRUE(read) << (read ? "" : read.error().message);
    SimulationSetup setup;
    setup.chart = read->chart;
    setup.track = track;
    return setup;
}

ordered_json Play(const SimulationSetup& setup) {
    auto out = Simulate(setup, GameOptions{});
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    return out ? *out : ordered_json();
}

// The track's taps and holds (its slides left out), played early and late by up to 0.16 s so
// that every kind of judgement comes up; holds are let go early now and then. A note at chart
// time t is on the line in frame 225 + 50 t.
Replay Player(SimulationSetup& setup) {
    auto& notes = setup.chart.tracks[static_cast<std::size_t>(setup.track)].notes;
    std::erase_if(notes, [](const tapline::SongNote& note) {
        return note.name != tapline::note_label::Touch &&
               note.name != tapline::note_label::TouchLong;
    });
    Replay replay;
    const int offsets[] = {0, -2, 3, 1, -5, 8, -1, 6, 4};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        long long frame = 225 + std::llround(50 * notes[i].time) + offsets[i % std::size(offsets)];
        long long held = 3 + std::llround(50 * notes[i].duration) - (i % 3 == 0 ? 10 : 0);
        int id = static_cast<int>(i % 2);
        replay[frame].push_back({id, platform::TouchPhase::Began, {360, 400}, {}});
        replay[frame + std::max(held, 3LL)].push_back(
            {id, platform::TouchPhase::Ended, {360, 400}, {}});
    }
    return replay;
}

} // namespace

TEST(SimulateOptions, OneReplayIsJudgedAlikeAtEveryScrollSpeed) {
    for (int track : {0, 2}) {
        SimulationSetup setup = SongSetup(track);
        setup.replay = Player(setup);
        ordered_json plain = Play(setup);
        ASSERT_GT(plain["judgements"].size(), 20u);
        ASSERT_GT(plain["counts"]["Great"].get<int>() + plain["counts"]["Good"].get<int>(), 0)
            << "the replay should not be a perfect game";
        for (double speed : {0.5, 1.3, 2.0}) {
            setup.scrollSpeed = speed;
            EXPECT_EQ(Play(setup), plain) << "track " << track << " at " << speed << "x";
        }
    }
}

TEST(SimulateOptions, APracticeGameRunsTheChartAtTheRateAndPaysNothing) {
    for (double rate : {0.5, 0.75, 1.25, 2.0}) {
        SimulationSetup setup = SongSetup(1);
        setup.autoplay = true;
        setup.rate = rate;
        ordered_json out = Play(setup);
        const auto& notes = setup.chart.tracks[1].notes;
        ASSERT_EQ(out["judgements"].size(), out["counts"]["Perfect"].get<std::size_t>());
        EXPECT_EQ(out["rank"], "S") << rate;
        EXPECT_EQ(out["resultJewel"], 0) << rate;
        // The first note reaches the line at its time divided by the rate.
        long long first = out["judgements"][0]["frame"];
        EXPECT_NEAR(static_cast<double>(first), 225 + 50 * notes.front().time / rate, 2) << rate;
    }
}

TEST(SimulateOptions, PracticeHasNoFail) {
    SimulationSetup setup = SongSetup(0);
    ordered_json normal = Play(setup);
    ASSERT_EQ(normal["gameOverCount"], 1);
    setup.rate = 1.0;
    ordered_json practice = Play(setup);
    EXPECT_EQ(practice["gameOverCount"], 0);
    EXPECT_EQ(practice["counts"]["Miss"], practice["judgements"].size())
        << "every note is met and missed";
    EXPECT_EQ(practice["resultJewel"], 0);
    EXPECT_TRUE(practice["resultFrame"].is_number());
}

TEST(SimulateOptions, BadValuesAreRefused) {
    for (const char* value : {"0.4", "2.1", "fast", "1x", "nan"})
        for (const char* option : {"--scroll-speed", "--rate"}) {
            auto parsed = ParseGameOptions("simulate", {"--chart", kFirstSong.string(), "--track",
                                                        "0", "--autoplay", option, value});
            ASSERT_FALSE(parsed) << option << " " << value;
            EXPECT_NE(parsed.error().message.find(option), std::string::npos);
        }
    auto parsed = ParseGameOptions("simulate", {"--chart", kFirstSong.string(), "--track", "0",
                                                "--autoplay", "--rate", "0.75"});
    ASSERT_TRUE(parsed) << parsed.error().message;
    auto setup = ReadSimulationSetup(*parsed);
    ASSERT_TRUE(setup) << setup.error().message;
    EXPECT_EQ(setup->rate, 0.75);
    EXPECT_FALSE(setup->scrollSpeed);
}
