/*
 * Checks the parser of song descriptions by varying one valid text. The tests parse kSong as it
 * stands or with single lines swapped or removed by replace_line(), then compare the fields or the
 * error message. The last test writes the same text to two files to check the rules that hold
 * across a folder. The expected line numbers and totals are tied to kSong, so a change to it must
 * be carried into the tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/songgen/description.h"

using namespace tapline;
using namespace tapline::songgen;

namespace {

constexpr const char* kSong = R"(# A test song.
name: Test Song's Name
title: Test Song
bpm: 120
key: F# minor
sections: intro 2, verse 8, chorus 8, outro 2
instruments: drums house, bass sub, pad glass, lead flute
swing: 58
seed: 42
music: cloud
tracks: Normal, Easy
tutorial: yes
)";

// `text` with the line of `key` replaced by `line` (or, with an empty `line`, removed).
std::string replace_line(std::string text, std::string_view key, std::string_view line) {
    // The newline and colon tie the match to a key at the start of a line, not to the same word
    // inside a value. The key must be present: for a missing one, npos + 1 wraps to 0 and the
    // first line would be replaced.
    const std::size_t at = text.find(std::string("\n").append(key).append(":"));
    const std::size_t end = text.find('\n', at + 1);
    // The span covers the line and its newline, so a removal leaves no blank line and later lines
    // move up by one. For name, at is 14 and end is 37: 23 characters, 22 of text and the newline.
    text.replace(at + 1, end - at, line.empty() ? "" : std::string(line) + "\n");
    return text;
}

std::string with_line(std::string_view key, std::string_view line) {
    return replace_line(kSong, key, line);
}

} // namespace

TEST(SongDescription, ReadsEveryKey) {
    auto song = parse_description(kSong, "test.txt");
    ASSERT_TRUE(song) << song.error().message;
    EXPECT_EQ(song->name, "Test Song's Name");
    EXPECT_EQ(song->title, "Test Song");
    EXPECT_EQ(song->bpm, 120);
    // The tonic is counted in semitones above C, so F# is 6.
    EXPECT_EQ(song->key, (Key{6, Mode::Minor}));
    EXPECT_EQ(song->sections, (std::vector<SectionPlan>{{SectionKind::Intro, 2},
                                                        {SectionKind::Verse, 8},
                                                        {SectionKind::Chorus, 8},
                                                        {SectionKind::Outro, 2}}));
    EXPECT_EQ(song->instruments,
              (Instruments{DrumKit::House, BassStyle::Sub, PadStyle::Glass, LeadStyle::Flute}));
    EXPECT_EQ(song->swing_percent, 58);
    EXPECT_EQ(song->seed, 42u);
    EXPECT_EQ(song->music, MusicPlace::Cloud);
    // Tracks keep the order of the text and are not sorted by difficulty.
    EXPECT_EQ(song->tracks, (std::vector<Difficulty>{Difficulty::Normal, Difficulty::Easy}));
    EXPECT_TRUE(song->tutorial);
    EXPECT_EQ(song->bars(), 20);
    // 2 + 8 + 8 + 2 is 20 bars, and a bar of four beats at 120 BPM lasts 2 s.
    EXPECT_DOUBLE_EQ(song->seconds(), 40.0);
}

TEST(SongDescription, LengthAloneFillsAPlainForm) {
    struct Case {
        std::string length;
        int bars;
    };
    // At 2 s a bar, 60 s makes 30 bars, and 61 s, which is 30.5 bars, makes 31.
    for (const Case& c : {Case{"length: 32 bars", 32}, Case{"length: 60 s", 30},
                          Case{"length: 61 seconds", 31}, Case{"length: 6 bars", 6}}) {
        SCOPED_TRACE(c.length);
        auto song = parse_description(with_line("sections", c.length), "test.txt");
        ASSERT_TRUE(song) << song.error().message;
        EXPECT_EQ(song->bars(), c.bars);
        // The 6-bar case checks the total alone; an intro and an outro are expected only from 8
        // bars up.
        if (c.bars >= 8) {
            EXPECT_EQ(song->sections.front().kind, SectionKind::Intro);
            EXPECT_EQ(song->sections.back().kind, SectionKind::Outro);
        }
    }
}

TEST(SongDescription, OptionalKeysHaveDefaults) {
    std::string text = kSong;
    // The four keys are removed together, so no default may depend on another of these keys being
    // given. The title falls back to the name, which stays in the text.
    for (std::string_view key : {"title", "swing", "seed", "tutorial"})
        text = replace_line(text, key, "");
    auto song = parse_description(text, "test.txt");
    ASSERT_TRUE(song) << song.error().message;
    EXPECT_EQ(song->title, song->name);
    EXPECT_EQ(song->swing_percent, 50);
    EXPECT_EQ(song->seed, 1u);
    EXPECT_FALSE(song->tutorial);
}

// Every error names the file, the line (when there is one) and what is wrong with it.
TEST(SongDescription, ErrorsNameFileLineAndProblem) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // Each case breaks one thing, so the expected error is the only one to report. Faults that
    // need an extra line take the place of seed, because seed is optional and its absence raises
    // no error of its own. Errors about the text as a whole, such as a missing key or a length
    // that disagrees with the sections, carry no line number. At 120 BPM, 2000000000 s comes to
    // 1000000000 bars.
    const Case cases[] = {
        {"bpm not a number", with_line("bpm", "bpm: fast"),
         "test.txt:4: bpm: expected a whole number from 40 to 240, got \"fast\""},
        {"bpm out of range", with_line("bpm", "bpm: 300"),
         "test.txt:4: bpm: expected a whole number from 40 to 240, got \"300\""},
        {"bad key", with_line("key", "key: H major"),
         "test.txt:5: key: expected a key like \"C major\", \"F# minor\" or \"Bb major\", got "
         "\"H major\""},
        {"unknown section", with_line("sections", "sections: intro 2, solo 8"),
         "test.txt:6: sections: unknown section \"solo\" (expected intro, verse, chorus, bridge, "
         "break or outro)"},
        {"section without bars", with_line("sections", "sections: intro, verse 8"),
         "test.txt:6: sections: section \"intro\": expected a number of bars from 1 to 64"},
        {"unknown style",
         with_line("instruments", "instruments: drums jazz, bass sub, pad glass, lead bell"),
         "test.txt:7: instruments: \"drums\": unknown style \"jazz\" (expected none, pop, house, "
         "trap, breaks or soft)"},
        {"missing part", with_line("instruments", "instruments: drums pop, bass sub, pad glass"),
         "test.txt:7: instruments: no \"lead\""},
        {"part twice",
         with_line("instruments",
                   "instruments: drums pop, drums soft, bass sub, pad glass, lead bell"),
         "test.txt:7: instruments: \"drums\" is given twice"},
        {"swing out of range", with_line("swing", "swing: 90"),
         "test.txt:8: swing: expected a whole number from 50 to 75"},
        {"bad music place", with_line("music", "music: attic"),
         "test.txt:10: music: expected shipped or cloud, got \"attic\""},
        {"unknown difficulty", with_line("tracks", "tracks: Easy, hard"),
         "test.txt:11: tracks: unknown difficulty \"hard\""},
        {"difficulty twice", with_line("tracks", "tracks: Easy, Easy"),
         "test.txt:11: tracks: \"Easy\" is given twice"},
        {"name with a path", with_line("name", "name: ../escape"),
         "test.txt:2: name: song name \"../escape\": contains a path separator"},
        {"not key: value", with_line("seed", "seed 42"),
         "test.txt:9: expected \"key: value\", got \"seed 42\""},
        {"unknown key", with_line("seed", "tempo: 42"), "test.txt:9: unknown key \"tempo\""},
        {"key twice", with_line("seed", "bpm: 99"),
         "test.txt:9: bpm: given twice (first on line 4)"},
        {"empty value", with_line("seed", "seed:"), "test.txt:9: seed: no value"},
        {"missing bpm", with_line("bpm", ""), "test.txt: missing \"bpm:\""},
        {"missing sections and length", with_line("sections", ""),
         "test.txt: missing \"sections:\""},
        {"length disagrees in bars", with_line("seed", "length: 24 bars"),
         "test.txt: length is 24 bars, but the sections add up to 20"},
        {"length disagrees in seconds", with_line("seed", "length: 50 s"),
         "test.txt: length is 50.0 s, but the sections last 40.0 s at 120 BPM"},
        // Found by fuzzing: the plain form was laid out (a section per eight bars) first.
        {"length alone too long", with_line("sections", "length: 1646031049 bars"),
         "test.txt: 1646031049 bars is more than 200"},
        {"length alone too long in seconds", with_line("sections", "length: 2000000000 s"),
         "test.txt: 1000000000 bars is more than 200"},
        {"tutorial without tracks", with_line("tracks", "tracks: none"),
         "test.txt: tutorial: yes needs at least one track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto song = parse_description(c.text, "test.txt");
        // The error can be read only after a failed parse, so this must stop the test. The cases
        // after it are then not run.
        ASSERT_FALSE(song);
        // Only the start of the message is compared, so an entry may leave out the tail, as the
        // swing case does. A message shorter than expected still fails, since substr() stops at
        // its end.
        EXPECT_EQ(song.error().message.substr(0, c.message.size()), c.message);
    }
}

TEST(SongDescription, LoadingAFolderRefusesTwoSongsOfOneName) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "songgen_descriptions";
    // Clears what an earlier run may have left, so that the folder holds just the two files
    // written below and "nowhere" does not exist.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* file : {"a.txt", "b.txt"}) {
        // The stream is closed at the end of each pass, so both files are fully written before the
        // folder is read.
        std::ofstream out(folder / file);
        out << kSong;
    }
    auto songs = load_descriptions(folder);
    ASSERT_FALSE(songs);
    // Each file is valid alone, so the clash of names is what fails. The text is checked up to the
    // point where the other song is named, which leaves the order of reading open.
    EXPECT_NE(songs.error().message.find("name \"Test Song's Name\" is taken by"),
              std::string::npos)
        << songs.error().message;
    auto missing = load_descriptions(folder / "nowhere");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("cannot list the folder"), std::string::npos);
}
