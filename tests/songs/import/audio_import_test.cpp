// Charts written from a player's own music: a song made here of drums and held tones becomes
// four playable tracks on its beat, the same bytes every time; what is no song is refused in
// one line that names the file.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "platform/audio/wav_writer.h"
#include "songs/check_chart.h"
#include "songs/import/audio_analysis.h"
#include "songs/import/audio_chart.h"
#include "songs/import/audio_import.h"
#include "songs/import/song_importer.h"
#include "tools/synth/buffer.h"
#include "tools/synth/ogg_writer.h"

namespace tapline::song_import {
namespace {

namespace fs = std::filesystem;

// Sets the tempo of the songs made here and is also the tempo the importer has to find.
constexpr double kBpm = 128;

class AudioImport : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("tapline-audio-import-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The seed can be the same in two runs, so a folder left behind by a run that broke off is
        // cleared before use.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes the samples as a file with one channel and closes it before returning, so the
    // importer reads a finished file.
    fs::path wav(const std::string& name, const std::vector<float>& mono, int rate) {
        const fs::path file = m_dir / name;
        auto writer = platform::WavWriter::open(file, rate, 1);
        EXPECT_TRUE(writer.ok());
        EXPECT_TRUE((*writer)->write(mono.data(), mono.size()).ok());
        EXPECT_TRUE((*writer)->close().ok());
        return file;
    }
    fs::path m_dir;
};

// Kicks on the beats, a snare's noise on the half beats, and a tone held through the first
// two beats of every fourth bar.
std::vector<float> drum_song(double seconds, int rate, std::vector<double>& hits) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    // A fixed seed gives the same noise, and so the same song, on each call.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1, 1);
    const double beat = 60.0 / kBpm;
    for (double t = 2.0; t + 1 < seconds; t += beat / 2) {
        // At 128 BPM a beat is 0.46875 s and a step 0.234375 s, both exact in binary, so the
        // remainder is exactly 0 or 0.5. At a tempo whose steps round, a beat could come out just
        // under a whole number and be taken for a half beat.
        const bool onBeat = std::fmod((t - 2.0) / beat, 1.0) < 1e-6;
        // Times are added to the caller's vector, which is not cleared first. The held tones need
        // no entry, as each starts together with a kick.
        hits.push_back(t);
        const auto at = static_cast<std::size_t>(t * rate);
        // Each hit is a decaying burst of 0.12 s, added to what is there and cut off at the end of
        // the song.
        for (std::size_t i = 0; i < std::size_t(0.12 * rate) && at + i < out.size(); ++i) {
            const double s = double(i) / rate;
            out[at + i] += onBeat ? float(0.8 * std::exp(-s * 30) * std::sin(2 * M_PI * 60 * s))
                                  : float(0.4 * std::exp(-s * 40) * noise(random));
        }
    }
    // Sixteen beats are four bars of four, or 7.5 s; the tone sounds for the first 0.9375 s of
    // them.
    for (double t = 2.0; t + 2 * beat < seconds; t += 16 * beat) {
        const auto at = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < std::size_t(2 * beat * rate) && at + i < out.size(); ++i)
            out[at + i] += float(0.25 * std::sin(2 * M_PI * 440 * double(i) / rate));
    }
    return out;
}

TEST_F(AudioImport, WritesFourPlayableTracksOnTheBeatTheSameEveryTime) {
    std::vector<double> hits;
    const fs::path song = wav("Drum Song.wav", drum_song(40, 44100, hits), 44100);
    // No title and no artist are given, so the importer has to find a title itself.
    auto first = convert_song({song, std::nullopt, std::nullopt});
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first->info.source, "audio");
    EXPECT_EQ(first->info.title, "Drum Song"); // no tags: the file's name
    EXPECT_NEAR(first->info.bpm, kBpm, 0.5);
    ASSERT_EQ(first->tracks.size(), 4u);
    const char* modes[] = {"Easy", "Normal", "Hard", "Crazy"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first->tracks[i].mode, modes[i]);
    // Equal counts are allowed: a harder track may have as many notes as the one before it, but
    // never fewer.
    for (int i = 1; i < 4; ++i)
        EXPECT_LE(first->tracks[i - 1].notes, first->tracks[i].notes);

    const ChartCheck check = read_and_check_chart(first->chartText, "chart.json");
    EXPECT_FALSE(check.has_error());
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(check.diagnostics.empty()) << format_diagnostic(check.diagnostics.front());
    // The hardest track plays the drums: its notes are the hits, within 20 ms.
    auto parsed = platform::from_record_json<SongNoteData>(
        nlohmann::ordered_json::parse(first->chartText), "chart");
    ASSERT_TRUE(parsed.ok());
    const SongNoteData& chart = *parsed;
    // The score drops both for hits without a note and for notes without a hit, so neither a
    // sparse nor a crowded track can pass.
    EXPECT_GT(f_measure(note_times(chart.tracks.back()), hits, 0.02), 0.9);
    for (const SongNote& n : chart.tracks.front().notes)
        EXPECT_GE(n.time, 1.0f) << "before the music";

    // Converts the same file again and compares chart and music byte for byte, which would expose
    // any unseeded randomness or dependence on time.
    auto again = convert_song({song, std::nullopt, std::nullopt});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->chartText, first->chartText);
    EXPECT_EQ(again->music, first->music);
}

TEST_F(AudioImport, RefusesWhatIsNoSongInOneLineNamingTheFile) {
    std::vector<double> hits;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    // Thirty seconds is above the 20 s minimum, so the noise is refused for its missing beat and
    // not for its length.
    std::vector<float> noise(30 * 44100);
    for (float& s : noise)
        s = uniform(random);
    synth::Buffer music = synth::Buffer::silence(40, 1);
    const auto drums = drum_song(40, 44100, hits);
    // Copies as many samples as the buffer holds, so the drum song must be at least that long.
    std::copy(drums.begin(), drums.begin() + long(music.samples.size()), music.samples.begin());
    const std::string ogg = *synth::encode_ogg_vorbis(music);

    // A file to refuse and a piece of text its error must contain.
    struct Case {
        const char* what;
        fs::path file;
        const char* problem;
    };
    // The lambdas run while the table is built. Each writes its file through a temporary stream,
    // which is closed before the path is returned.
    const Case cases[] = {
        {"silence", wav("quiet.wav", std::vector<float>(30 * 44100, 0.0f), 44100), "silent"},
        {"too short", wav("short.wav", drum_song(12, 44100, hits), 44100), "at least 20 s"},
        {"noise", wav("noise.wav", noise, 44100), "no beat"},
        {"not audio",
         [&] {
             std::ofstream(m_dir / "letter.mp3") << "Dear player,\n";
             return m_dir / "letter.mp3";
         }(),
         "no audio"},
        {"cut short",
         [&] {
             std::ofstream(m_dir / "cut.ogg", std::ios::binary) << ogg.substr(0, ogg.size() / 50);
             return m_dir / "cut.ogg";
         }(),
         "cut.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = convert_song({c.file, std::nullopt, std::nullopt});
        ASSERT_FALSE(result.ok());
        const std::string& message = result.error().message;
        EXPECT_NE(message.find(c.file.filename().string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST_F(AudioImport, AMonoFileAtEightKilohertzWorks) {
    std::vector<double> hits;
    // The given title differs from the file's name in its capital letter, so the check below shows
    // which of the two was used.
    auto song = convert_song({wav("phone.wav", drum_song(30, 8000, hits), 8000), "Phone", "Me"});
    ASSERT_TRUE(song.ok()) << song.error().message;
    EXPECT_EQ(song->info.title, "Phone");
    EXPECT_EQ(song->info.artist, "Me");
    EXPECT_NEAR(song->info.bpm, kBpm, 0.5);
}

TEST(BeatGrid, FitsTheBeatOverTheWholeSongWithoutDrift) {
    // Onsets of a band at 174 BPM for three minutes, a few ms of jitter, some beats missing and
    // off-beat notes between: the grid keeps to them from the first to the last.
    std::mt19937 random(11);
    std::normal_distribution<double> jitter(0, 0.004);
    AudioFeatures features;
    features.seconds = 180;
    const double period = 60.0 / 174;
    std::vector<double> truth;
    for (int k = 0; 0.5 + k * period < 179; ++k) {
        const double t = 0.5 + k * period;
        truth.push_back(t);
        // Leaves out one beat in seven, starting with k = 3, so the grid has to bridge gaps.
        if (k % 7 != 3) features.onsets.push_back({t + jitter(random), 1.0f, -10});
        // Weaker onsets halfway after every second beat tempt the fit towards double the tempo.
        if (k % 2 == 0) features.onsets.push_back({t + period / 2 + jitter(random), 0.5f, -14});
    }
    const BeatGrid grid = BeatGrid::fit(features);
    // An error of 0.02 BPM at 174 would add up to about 21 ms over 180 s, so the limit of 4 ms
    // below is the stricter test of drift.
    EXPECT_NEAR(grid.bpm(), 174, 0.02);
    // Measured against the true beats without jitter, including those left out of the onsets.
    double worst = 0;
    for (double t : truth)
        worst = std::max(worst, std::fabs(grid.time_of(grid.nearest(t, 1)) - t));
    EXPECT_LT(worst, 0.004);
}

} // namespace
} // namespace tapline::song_import
