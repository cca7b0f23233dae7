// The game's committed song content checked as a whole: the catalogue, its charts, its titles
// and the music the build generates for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "localisation/localizing_sheet.h"
#include "platform/audio/ogg_decoder.h"
#include "platform/resources.h"
#include "songs/check_chart.h"
#include "songs/music_object_name.h"
#include "songs/song_sheet.h"
#include "tools/songgen/render.h"
#include "tools/songgen/song_files.h"

using namespace tapline;
using namespace tapline::songgen;
namespace fs = std::filesystem;

namespace {

// The committed content in the source tree. Both roots come from macros set by the build, so the
// tests do not depend on the working directory.
const fs::path kAssets = fs::path(TAPLINE_SOURCE_DIR) / "assets";
// What the build writes: music, imported charts and the files for the bucket. The tests read these
// files and never make them, so the content has to be generated before they run.
const fs::path kGenerated = fs::path(TAPLINE_BINARY_DIR) / "generated";

// Reads, parses and converts one file. Each step that fails is recorded and gives a default
// record, so the caller carries on with empty data. Expectations are used because GoogleTest's
// fatal assertions need a function that returns void.
template <class Record>
Record read_record(const fs::path& file) {
    auto text = platform::read_file(file);
    EXPECT_TRUE(text) << text.error().message;
    if (!text) return {};
    auto json = platform::parse_json(*text, file.string());
    EXPECT_TRUE(json) << json.error().message;
    if (!json) return {};
    auto record = platform::from_record_json<Record>(*json, file.string());
    EXPECT_TRUE(record) << record.error().message;
    return record ? *record : Record{};
}

// The whole content, joined in two ways: the texts by the position of a song in the catalogue, as
// in SongInfo_0, and the descriptions by the song's name.
struct Content {
    SongSheet catalogue;
    std::map<std::string, std::string> titles;           // SongInfo key -> English title
    std::map<std::string, std::string> korean;           // SongInfo key -> Korean title
    std::map<std::string, std::string> credits;          // SongCredit key -> English credit
    std::map<std::string, SongDescription> descriptions; // by song name
};

const Content& content() {
    // Loaded on the first call and shared by all tests in the process. A failed expectation in
    // here is therefore charged to whichever test happens to call first, while later tests only
    // see the gaps it left.
    static const Content loaded = [] {
        Content c;
        c.catalogue = read_record<SongSheet>(kAssets / "Data/Sheet/SongSheet.json");
        // Rows with any other key are passed over. A SongInfo row fills titles and korean
        // together, so a key found in one map is in the other too. A repeated key is reported, and
        // the later row then replaces the earlier one.
        for (const auto& row :
             read_record<LocalizingSheet>(kAssets / "Data/Sheet/LocalizingSheet.json").dataArray)
            if (row.key.starts_with("SongCredit_"))
                c.credits[row.key] = row.en;
            else if (row.key.starts_with("SongInfo_")) {
                EXPECT_FALSE(c.titles.contains(row.key)) << row.key << " twice";
                c.titles[row.key] = row.en;
                c.korean[row.key] = row.ko;
            }
        auto songs = load_descriptions(descriptions_folder(kAssets));
        EXPECT_TRUE(songs) << songs.error().message;
        // The key is copied before the song is moved from, because a pair builds its first member
        // before its second.
        if (songs)
            for (auto& song : *songs)
                c.descriptions.emplace(song.name, std::move(song));
        return c;
    }();
    return loaded;
}

// A catalogue song converted at build time from a song folder of outside (it has no
// description): its chart and its music are in the generated folder.
bool is_imported(const SongSheetData& row) {
    // The missing description is the only sign. A song whose description is removed is from then
    // on held to the rules for imported songs.
    return !content().descriptions.contains(row.name);
}

// Compares the object path with the plain one; any difference means that the name had to be
// encoded. A name that gets no object path at all counts as false.
bool needs_url_encoding(const std::string& name) {
    auto names = object_name_for(name);
    return names && names->object_path != "Music/" + name + ".ogg";
}

} // namespace

TEST(ShippedCharts, EveryChartPassesTheCheckerCleanly) {
    int charts = 0;
    // Every entry of the folder is checked, whether or not the catalogue lists it, so a stray file
    // adds to the count as well.
    for (const auto& entry : fs::directory_iterator(kAssets / "Data/Note")) {
        SCOPED_TRACE(entry.path().string());
        auto text = platform::read_file(entry.path());
        ASSERT_TRUE(text) << text.error().message;
        for (const ChartDiagnostic& finding : check_chart(*text, entry.path().string()))
            ADD_FAILURE() << format_diagnostic(finding);
        ++charts;
    }
    for (const SongSheetData& row : content().catalogue.dataArray) {
        // Charts of the other songs were already counted in the folder above.
        if (!is_imported(row)) continue;
        const fs::path file = kGenerated / "Data/Note" / (row.name + ".json");
        SCOPED_TRACE(file.string());
        auto text = platform::read_file(file);
        ASSERT_TRUE(text) << text.error().message;
        for (const ChartDiagnostic& finding : check_chart(*text, file.string()))
            ADD_FAILURE() << format_diagnostic(finding);
        ++charts;
    }
    // A surplus file raises the count and a missing one lowers it. The next test looks up each
    // row's chart by name and so tells which one is missing.
    EXPECT_EQ(charts, static_cast<int>(content().catalogue.dataArray.size()))
        << "one chart per catalogue song, no strays";
}

// A row is tied to its files in two ways: its position gives the id and the keys of its texts, and
// its name gives the chart, the music and the description. Moving a row therefore means
// renumbering its texts.
TEST(Catalogue, EveryRowHasItsChartTitleAndMusic) {
    const Content& c = content();
    // With no rows the loop would check nothing, so a catalogue that failed to load has to stop
    // the test here.
    ASSERT_FALSE(c.catalogue.dataArray.empty());
    for (std::size_t i = 0; i < c.catalogue.dataArray.size(); ++i) {
        const SongSheetData& row = c.catalogue.dataArray[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.id, static_cast<int>(i)) << "the id is the row's position";
        // The row at position 3 has its title under SongInfo_3 and, if imported, its credit under
        // SongCredit_3.
        const std::string key = "SongInfo_" + std::to_string(i);
        ASSERT_TRUE(c.titles.contains(key)) << "no " << key;
        EXPECT_FALSE(c.titles.at(key).empty());
        EXPECT_FALSE(c.korean.at(key).empty());
        EXPECT_NE(c.titles.at(key), c.korean.at(key)) << "the Korean title is translated";
        if (is_imported(row)) {
            // Downloaded on first play, never shipped; credited where the title is shown.
            EXPECT_TRUE(fs::is_regular_file(kGenerated / "Data/Note" / (row.name + ".json")));
            EXPECT_TRUE(fs::is_regular_file(kGenerated / "bucket/Music" / (row.name + ".ogg")));
            EXPECT_FALSE(fs::exists(kGenerated / "Music" / (row.name + ".ogg")));
            EXPECT_NE(row.unlocktype, UnlockType::Free);
            const std::string credit = "SongCredit_" + std::to_string(i);
            ASSERT_TRUE(c.credits.contains(credit)) << "artist and licence on the row";
            EXPECT_NE(c.credits.at(credit).find("CC BY-SA 3.0"), std::string::npos);
            EXPECT_TRUE(fs::is_regular_file(kGenerated / "bucket/Music/muldjord-credits.txt"));
            // An imported song has no description, so the checks below cannot apply to it.
            continue;
        }
        EXPECT_TRUE(fs::is_regular_file(kAssets / "Data/Note" / (row.name + ".json")));

        auto description = c.descriptions.find(row.name);
        ASSERT_NE(description, c.descriptions.end()) << "no description in assets/Songs";
        const SongDescription& song = description->second;
        EXPECT_EQ(song.title, c.titles.at(key)) << "the chart's title is the English title";
        EXPECT_TRUE(fs::is_regular_file(music_file(kGenerated, song)))
            << "music missing: " << music_file(kGenerated, song);
        // A copy with the place switched gives the path where the music must not be. Together with
        // the check above, this pins each file to exactly one of the two places.
        SongDescription elsewhere = song;
        elsewhere.music =
            song.music == MusicPlace::Shipped ? MusicPlace::Cloud : MusicPlace::Shipped;
        EXPECT_FALSE(fs::exists(music_file(kGenerated, elsewhere)))
            << "music both shipped and in the bucket";
    }
    // Every row was found to have its own key above, so equal sizes rule out titles left over from
    // a removed song.
    EXPECT_EQ(c.titles.size(), c.catalogue.dataArray.size()) << "a SongInfo row per song, no more";

    // Songs with tracks are exactly the catalogue; the others are music only.
    for (const auto& [name, song] : c.descriptions) {
        // The loop above went from rows to descriptions; this one goes the other way. It catches a
        // description with tracks that no row lists, and a listed one without any.
        const bool listed = std::ranges::find(c.catalogue.dataArray, name, &SongSheetData::name) !=
                            c.catalogue.dataArray.end();
        EXPECT_EQ(listed, !song.tracks.empty()) << name;
    }
    // A name with a space and an apostrophe, whose shipped file keeps both characters unencoded.
    ASSERT_TRUE(c.descriptions.contains("Let's Trap"));
    EXPECT_EQ(c.descriptions.at("Let's Trap").music, MusicPlace::Shipped);
    EXPECT_TRUE(fs::is_regular_file(kGenerated / "Music" / "Let's Trap.ogg"));
}

// Charts are committed; they must be what the generator writes from today's descriptions.
TEST(Catalogue, CommittedChartsMatchTheirDescriptions) {
    for (const SongSheetData& row : content().catalogue.dataArray) {
        if (is_imported(row)) continue;
        SCOPED_TRACE(row.name);
        auto song = content().descriptions.find(row.name);
        ASSERT_NE(song, content().descriptions.end());
        auto committed = platform::read_file(chart_file(kAssets, song->second));
        ASSERT_TRUE(committed) << committed.error().message;
        // The comparison is byte for byte, so even a change in how the generator lays out its text
        // makes the committed charts stale.
        EXPECT_EQ(*committed, chart_text(song->second))
            << "stale chart: run tapline_assetgen charts assets";
    }
}

// Checks each song against fixed ranges and gathers what it uses; the spread over the whole set is
// judged after the loop. Imported songs are left out, so the variety has to come from the
// described ones.
TEST(Catalogue, OffersAVariedSetOfSongs) {
    const Content& c = content();
    const auto& rows = c.catalogue.dataArray;
    ASSERT_GE(rows.size(), 8u);
    std::set<UnlockType> unlocks;
    std::set<std::string> versions;
    std::set<std::string> kinds;
    std::set<int> tiers;
    // Both start outside the range of 80 to 180 allowed below, so the first song replaces them.
    int lowest_bpm = 1000, highest_bpm = 0;
    int shipped = 0, cloud_plain = 0, cloud_encoded = 0;
    for (const SongSheetData& row : rows) {
        if (is_imported(row)) continue;
        SCOPED_TRACE(row.name);
        const SongDescription& song = c.descriptions.at(row.name);
        EXPECT_GE(song.bpm, 80);
        EXPECT_LE(song.bpm, 180);
        lowest_bpm = std::min(lowest_bpm, song.bpm);
        highest_bpm = std::max(highest_bpm, song.bpm);
        EXPECT_GE(song.tracks.size(), 1u);
        EXPECT_LE(song.tracks.size(), 4u);
        // The limits apply to the whole recording, with the tail that follows the song's own
        // length.
        const double seconds = song.seconds() + kTailSeconds;
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 100.0);

        unlocks.insert(row.unlocktype);
        // The unlock type decides what the price counts, so each type has its own range.
        switch (row.unlocktype) {
        case UnlockType::Free:
            EXPECT_EQ(row.price, 0);
            break;
        case UnlockType::AD:
            EXPECT_GE(row.price, 1) << "rewarded videos to watch";
            EXPECT_LE(row.price, 5);
            break;
        case UnlockType::Jewel:
            EXPECT_GE(row.price, 10) << "jewels";
            EXPECT_LE(row.price, 200);
            break;
        }
        EXPECT_GE(row.tier, 1);
        EXPECT_LE(row.tier, 5);
        tiers.insert(row.tier);
        // The extra %c catches trailing text: 1.2.3 converts three fields and passes, 1.2.3b
        // converts four, and 1.2 only two.
        int major = 0, minor = 0, patch = 0;
        char end = 0;
        EXPECT_EQ(
            std::sscanf(row.updateversion.c_str(), "%d.%d.%d%c", &major, &minor, &patch, &end), 3)
            << row.updateversion;
        versions.insert(row.updateversion);

        if (song.music == MusicPlace::Shipped) {
            ++shipped;
        } else if (needs_url_encoding(row.name)) {
            // An encoded name must hold both a space and an apostrophe, so that one song covers
            // the two characters.
            ++cloud_encoded;
            EXPECT_NE(row.name.find(' '), std::string::npos);
            EXPECT_NE(row.name.find('\''), std::string::npos);
        } else {
            ++cloud_plain;
        }
        auto text = platform::read_file(chart_file(kAssets, song));
        ASSERT_TRUE(text);
        auto chart = read_chart(*text, row.name);
        ASSERT_TRUE(chart) << chart.error().message;
        for (const SongNoteTrack& track : chart->chart.tracks)
            for (const SongNote& note : track.notes)
                kinds.insert(note.name);
    }
    EXPECT_EQ(unlocks.size(), 3u) << "Free, AD and Jewel songs";
    EXPECT_GE(tiers.size(), 4u);
    EXPECT_GE(versions.size(), 2u);
    EXPECT_LE(lowest_bpm, 90);
    EXPECT_GE(highest_bpm, 170);
    EXPECT_GE(shipped, 1);
    EXPECT_GE(cloud_plain, 1);
    EXPECT_GE(cloud_encoded, 1);
    EXPECT_EQ(kinds.size(), 5u) << "every note kind is played somewhere";

    // The first song is the tutorial's: free, shipped, and opening with every note kind.
    const SongDescription& first = c.descriptions.at(rows.at(0).name);
    EXPECT_EQ(rows[0].unlocktype, UnlockType::Free);
    EXPECT_EQ(first.music, MusicPlace::Shipped);
    EXPECT_TRUE(first.tutorial);
    auto text = platform::read_file(chart_file(kAssets, first));
    ASSERT_TRUE(text);
    auto chart = read_chart(*text, first.name);
    ASSERT_TRUE(chart) << chart.error().message;
    const auto& opening = chart->chart.tracks.at(0).notes;
    // Guards the loop below, which reads the first five notes by index.
    ASSERT_GE(opening.size(), 5u);
    std::set<std::string> first_five;
    for (std::size_t i = 0; i < 5; ++i)
        first_five.insert(opening[i].name);
    // Five different names among five notes leave no room for a repeat, so each of the five kinds
    // appears exactly once.
    EXPECT_EQ(first_five.size(), 5u) << "the first game meets every note tutorial";
}

// Keeps each decoded clip for the tests that follow, since decoding is the costly step. The
// reference points into the map, so assigning to it fills the cache. A failed decode leaves the
// entry null; the caller has to test for that, and the next call tries again.
std::shared_ptr<const platform::AudioClip> decoded_music(const SongDescription& song) {
    static std::map<std::string, std::shared_ptr<const platform::AudioClip>> clips;
    auto& clip = clips[song.name];
    if (!clip) {
        auto result = platform::decode_ogg_file(music_file(kGenerated, song), song.name);
        EXPECT_TRUE(result) << result.error().message;
        if (result) clip = *result;
    }
    return clip;
}

TEST(GeneratedMusic, EverySongIsAFullLengthUnclippedRecording) {
    // Runs over the descriptions and not the catalogue, so songs that are music only are covered
    // too.
    for (const auto& [name, song] : content().descriptions) {
        SCOPED_TRACE(name);
        auto clip = decoded_music(song);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_NEAR(clip->length(), song.seconds() + kTailSeconds, 0.01);
        // The highest absolute sample over both channels. It must lie between 0.8 and 0.98 of full
        // scale, which leaves headroom below the point of clipping.
        float top = 0;
        for (float s : clip->samples())
            top = std::max(top, std::abs(s));
        EXPECT_GT(top, 0.8f) << "loud enough";
        EXPECT_LT(top, 0.98f) << "clipped";
    }
}

// What the player hears at a note's time: the energy of the decoded music's changes (a
// first difference, which weighs the attacks of drums and notes over sustained bass) rises
// sharply there, and does not when the chart is moved off the beat.
TEST(GeneratedMusic, ChartNotesFallOnAudibleOnsets) {
    auto rises_at = [](const platform::AudioClip& clip, double seconds) {
        auto energy = [&](double from, double to) {
            // Starts at frame 1 at the earliest, because each change needs the frame before it.
            // Taking the maximum before the cast also keeps a negative start, as for a note at 0
            // s, from being converted to an unsigned type.
            const auto first = static_cast<std::size_t>(std::max(1.0, from * clip.sample_rate()));
            const auto last =
                std::min(clip.frame_count(), static_cast<std::size_t>(to * clip.sample_rate()));
            double sum = 0;
            for (std::size_t i = first; i < last; ++i)
                for (int c = 0; c < clip.channels(); ++c) {
                    const double change = clip.sample(i, c) - clip.sample(i - 1, c);
                    sum += change * change;
                }
            // The mean per frame makes windows of different lengths comparable, as when one is cut
            // off at the end of the clip.
            return sum / static_cast<double>(std::max<std::size_t>(1, last - first));
        };
        // Compares the 20 ms after the moment with the 20 ms before it, 882 frames each at 44100
        // Hz. The later window must have over 1.2 times the energy; two silent windows give 0 > 0
        // and count as no rise.
        return energy(seconds, seconds + 0.02) > 1.2 * energy(seconds - 0.02, seconds);
    };
    for (const SongSheetData& row : content().catalogue.dataArray) {
        if (is_imported(row)) continue; // a person's chart, with a person's feel for the beat
        SCOPED_TRACE(row.name);
        const SongDescription& song = content().descriptions.at(row.name);
        auto clip = decoded_music(song);
        ASSERT_TRUE(clip);
        auto chart = read_chart(*platform::read_file(chart_file(kAssets, song)), row.name);
        ASSERT_TRUE(chart) << chart.error().message;
        for (const SongNoteTrack& track : chart->chart.tracks) {
            SCOPED_TRACE(track.mode);
            int on_beat = 0, off_beat = 0;
            for (const SongNote& note : track.notes) {
                on_beat += rises_at(*clip, note.time);
                // The shift moves both windows to between 20 and 60 ms after the note, past the
                // start of its attack. Without this control, music that rises everywhere would
                // pass the first count.
                off_beat += rises_at(*clip, note.time + 0.04);
            }
            // A double, so that the divisions below keep their fractions. A track of 50 notes
            // needs at least 45 rises on the beat and may have at most 10 off it.
            const auto notes = static_cast<double>(track.notes.size());
            EXPECT_GE(on_beat / notes, 0.9);
            EXPECT_LE(off_beat / notes, 0.2);
        }
    }
}
