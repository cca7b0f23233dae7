// `tapline headless --audio-out`: the same first run as the window's sound test, recorded
// frame by frame without a device. The recording keeps exactly to the game's clock (no latency,
// no device clock) and is the same sample for sample on every run.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/ogg_decoder.h"
#include "tests/cli/sound_check.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tapline::testing;

namespace {

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(WindowRun, AHeadlessRecordingKeepsExactlyToTheGamesClock) {
    const fs::path assets = MakeLongSongAssets(folder);
    auto song = platform::decode_ogg_file(assets / "Music" / "PebbleParade.ogg", "song");
    ASSERT_TRUE(song) << song.error().message;
    const fs::path script = folder / "script.txt";
    std::ofstream(script) << FirstRunScript();
    auto run = [&](const std::string& name) {
        return Shell(std::string(TAPLINE_BINARY_DIR) + "/cli/tapline headless --assets " +
                     assets.string() + " --script " + script.string() + " --audio-out " +
                     (folder / (name + ".wav")).string() + " > " +
                     (folder / (name + ".jsonl")).string());
    };
    ASSERT_EQ(run("first"), 0);
    ASSERT_EQ(run("again"), 0);
    EXPECT_TRUE(Bytes(folder / "first.wav") == Bytes(folder / "again.wav"))
        << "the same run, the same samples";

    const std::vector<json> trace = ReadTrace(folder / "first.jsonl");
    auto wav = platform::read_wav(folder / "first.wav");
    ASSERT_TRUE(wav) << wav.error().message;
    EXPECT_NEAR(wav->frames() / static_cast<double>(wav->rate),
                trace.back()["frame"].get<double>() * kFrame, kFrame)
        << "every frame's share, the last one's still to come";

    auto metronome = platform::decode_ogg_file(
        fs::path(TAPLINE_BINARY_DIR) / "generated" / "Sounds" / "metronome.ogg", "metronome");
    ASSERT_TRUE(metronome);
    int clicks = 0;
    for (const json& sfx : Events(trace, "sfx")) {
        if (sfx["name"] != "metronome") continue;
        const double at = sfx["frame"].get<double>() * kFrame;
        EXPECT_LT(std::abs(Measure(*wav, at + 0.05, **metronome, 0.05, 0.1).seconds), 0.0015);
        ++clicks;
    }
    EXPECT_GE(clicks, 4);

    const MusicPlay play(Events(trace, "music"), "PebbleParade");
    ASSERT_GE(play.pauses.size(), 2u);
    const std::vector<double> checked =
        NotesToCheck(assets / "Data" / "Note" / "PebbleParade.json", play);
    ASSERT_GT(checked.size(), 20u);
    std::size_t measured = 0;
    for (double t : checked) {
        const Offset o = Measure(*wav, play.due(t), **song, t);
        if (o.correlation < 0.8) continue; // under a popup's sound
        ++measured;
        // The measure's own scatter on this music is about a millisecond either way.
        EXPECT_LT(std::abs(o.seconds), 0.0015) << "note at " << t << " s heard " << o.seconds;
    }
    EXPECT_GE(measured, checked.size() * 4 / 5);
}
