// The importer over folders written here, the bad inputs it must refuse cleanly, the command,
// and the real songs Debian ships, where they are installed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/import_command.h"
#include "songs/check_chart.h"
#include "songs/import/fof_song.h"
#include "songs/import/one_column.h"
#include "songs/import/song_importer.h"
#include "tests/songs/import/midi_bytes.h"
#include "tools/synth/ogg_writer.h"

namespace tapline::song_import {
namespace {

namespace fs = std::filesystem;

// Imports small songs built on disk and checks what the importer returns, what it stores and what
// it says when it refuses. The fixture gives each test its own root, with source songs beside a
// data folder, and song_folder fills in a valid song that a case can then damage. Later tests go
// further out, through the command's options and output and through the built tapline program run
// by scripts on the same data folder. The last test needs no fixture and compares installed songs
// strum by strum with their converted charts.
ImportRequest at(const fs::path& path) {
    return {path, std::nullopt, std::nullopt};
}

void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison, not as an error here.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Two seconds of a tone, as a stem.
const std::string& tone_ogg() {
    // Encoded once, on the first call; later calls, two for each song_folder, reuse the bytes.
    static const std::string bytes = [] {
        synth::Buffer tone = synth::Buffer::silence(2.0, 2);
        for (std::size_t f = 0; f < tone.frames(); ++f)
            tone.at(f, 0) = tone.at(f, 1) = 0.3f * std::sin(static_cast<float>(f) * 0.05f);
        return *synth::encode_ogg_vorbis(tone);
    }();
    return bytes;
}

// At 192 ticks a beat and 120 beats a minute, tick 192 is 0.5 s and the last, 768, is 2.0 s. The
// three Hard lines at 768 share a tick and so form a chord. Hard stands before Easy here, while
// the import must list Easy first.
constexpr const char* kChart = R"([Song]
{
  Name = "Tin Roof"
  Artist = "The Gutters"
  Resolution = 192
}
[SyncTrack]
{
  0 = B 120000
}
[HardSingle]
{
  0 = N 0 0
  192 = N 4 0
  384 = N 1 192
  768 = N 0 0
  768 = N 2 0
  768 = N 4 0
}
[EasySingle]
{
  0 = N 0 0
}
)";

class Importer : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. The data folder is only named here; the import has to create it.
        root = fs::temp_directory_path() /
               ("tapline-import-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        data = root / "data";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path song_folder(const std::string& name, const std::string& chart = kChart) {
        const fs::path folder = root / name;
        write(folder / "song.ini", "[song]\nname = Tin Roof\nartist = The Gutters\n");
        write(folder / "notes.chart", chart);
        write(folder / "song.ogg", tone_ogg());
        write(folder / "guitar.ogg", tone_ogg());
        return folder;
    }
    // What the data folder holds below songs/, hidden folders included.
    std::vector<std::string> stored() const {
        std::vector<std::string> names;
        // The error code makes a songs folder that was never created count as empty, which the
        // refused imports rely on.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(data / "songs", ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path root, data;
};

TEST_F(Importer, ASongFolderBecomesOneSongAndASecondImportChangesNothing) {
    const fs::path folder = song_folder("tin_roof");
    auto first = import_song(at(folder), data);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_FALSE(first->alreadyThere);
    EXPECT_EQ(first->info.title, "Tin Roof");
    EXPECT_EQ(first->info.source, "fof");
    EXPECT_TRUE(is_imported_song_id(first->info.id));
    EXPECT_NEAR(first->info.length, 2.0, 0.01);
    ASSERT_EQ(first->tracks.size(), 2u);
    EXPECT_EQ(first->tracks[0].mode, "Easy");
    EXPECT_EQ(first->tracks[1].mode, "Hard");
    // Six note lines become four notes, since lines at one tick count as one: ticks 0, 192, 384
    // and 768. The note held from 384 is the one hold and the chord the one spread.
    EXPECT_EQ(first->tracks[1].notes, 4);
    EXPECT_EQ(first->tracks[1].holds, 1);
    EXPECT_EQ(first->tracks[1].spreads, 1);
    const std::string chart = read(first->chart), music = read(first->music);
    EXPECT_FALSE(read_and_check_chart(chart, "chart.json").has_error());
    EXPECT_EQ(music.substr(0, 4), "OggS");

    auto second = import_song(at(folder), data);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_TRUE(second->alreadyThere);
    EXPECT_EQ(second->info.id, first->info.id);
    EXPECT_EQ(read(second->chart), chart);
    EXPECT_EQ(read(second->music), music);
    EXPECT_EQ(stored(), std::vector<std::string>{first->info.id});

    // The same files elsewhere are the same song; another title only renames it.
    fs::copy(folder, root / "copy");
    // A new path and a new title together: the id must depend on neither.
    auto renamed = import_song({root / "copy", std::string("Tin Roof (live)"), std::nullopt}, data);
    ASSERT_TRUE(renamed) << renamed.error().message;
    EXPECT_EQ(renamed->info.id, first->info.id);
    EXPECT_EQ(renamed->info.title, "Tin Roof (live)");
    EXPECT_EQ(stored(), std::vector<std::string>{first->info.id});
    EXPECT_NE(read(fs::path(data / "songs" / first->info.id / "song.json")).find("(live)"),
              std::string::npos);
}

TEST_F(Importer, ASimfileAndABeatmapSetImportWithTheirAudio) {
    // The rows begin right after the fifth field's colon, so 1000 is the first of four rows, each
    // with one arrow in its own lane: four notes.
    write(root / "sm" / "kite.sm", "#TITLE:Kite;\n#MUSIC:kite.ogg;\n#BPMS:0=120;\n"
                                   "#NOTES:dance-single:a:Hard:5:0:1000\n0100\n0010\n0001\n;\n");
    write(root / "sm" / "kite.ogg", tone_ogg());
    auto sm = import_song(at(root / "sm" / "kite.sm"), data);
    ASSERT_TRUE(sm) << sm.error().message;
    EXPECT_EQ(sm->info.source, "sm");
    EXPECT_EQ(sm->tracks.at(0).notes, 4);

    // Mode 3 with CircleSize 4 means four columns, each 128 of the 512 units wide: x 64 falls in
    // the first and x 448 in the last.
    const std::string head = "osu file format v14\n[General]\nAudioFilename: a.ogg\nMode: 3\n"
                             "[Metadata]\nTitle:Gauge\n[Difficulty]\nCircleSize:4\n[HitObjects]\n";
    write(root / "osu" / "easy.osu", head + "64,192,500,1,0\n");
    write(root / "osu" / "hard.osu", head + "64,192,500,1,0\n64,192,750,1,0\n448,192,1000,1,0\n");
    write(root / "osu" / "a.ogg", tone_ogg());
    // One file is named, yet the whole set beside it is imported; naming the other file below must
    // therefore give the same id.
    auto osu = import_song(at(root / "osu" / "hard.osu"), data);
    ASSERT_TRUE(osu) << osu.error().message;
    ASSERT_EQ(osu->tracks.size(), 2u); // both difficulties of the set, by density
    EXPECT_EQ(osu->tracks[0].notes, 1);
    EXPECT_EQ(osu->tracks[1].notes, 3);
    auto again = import_song(at(root / "osu" / "easy.osu"), data);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->info.id, osu->info.id);
}

TEST_F(Importer, BadInputIsOneLineNamingTheFileAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        // Run inside the loop, so each bad song is written just before its own import. The lambdas
        // work on the fixture's root and do not outlive the test.
        std::function<fs::path()> make;
        std::string named; // a part of the path the message must name
        const char* problem;
    } cases[] = {
        {"a folder without a chart",
         [&] {
             write(root / "nochart" / "song.ogg", tone_ogg());
             return root / "nochart";
         },
         "nochart", "no chart here"},
        {"a MIDI file with no note track",
         [&] {
             const fs::path f = song_folder("nonotes");
             fs::remove(f / "notes.chart");
             // One well-formed note, number 0x20 or 32, on and then off 16 ticks later. The s
             // suffix keeps the zero bytes, the first of which would end a plain literal at once.
             write(f / "notes.mid", test::midi_file(1, 480, {"\x00\x90\x20\x64\x10\x80\x20\x00"s}));
             return f;
         },
         "notes.mid", "no track holds notes"},
        {"a chart that names a missing stem",
         [&] {
             const fs::path f = song_folder("missing");
             std::string chart = kChart;
             // The first closing brace ends [Song], so the line lands inside that section.
             chart.insert(chart.find("}"), "  MusicStream = \"backing.ogg\"\n");
             write(f / "notes.chart", chart);
             return f;
         },
         "notes.chart", "\"backing.ogg\", which is not beside it"},
        {"a damaged Ogg stem",
         [&] {
             const fs::path f = song_folder("damaged");
             // Starts with the real Ogg mark, so a look at the first four bytes is not enough to
             // refuse it.
             write(f / "guitar.ogg", "OggS\x00\x02 this is no vorbis stream at all"s);
             return f;
         },
         "guitar.ogg", "cannot be decoded"},
        {"a huge chart",
         [&] {
             const fs::path f = song_folder("huge");
             fs::resize_file(f / "notes.chart", kMaxChartBytes + 1);
             return f;
         },
         "notes.chart", "too large"},
        {"deeply nested sections",
         [&] { return song_folder("nested", "[Song]\n{\n{\n{\n{\n}\n}\n}\n}\n"); }, "notes.chart",
         "a section inside a section"},
        {"a stem name with path characters",
         [&] {
             const fs::path f = song_folder("escape");
             std::string chart = kChart;
             // From root/escape this path leads back to the song.ogg that is really there, so the
             // refusal must come from the path's form and not from a missing file.
             chart.insert(chart.find("}"), "  MusicStream = \"../escape/song.ogg\"\n");
             write(f / "notes.chart", chart);
             return f;
         },
         "notes.chart", "points outside the song's folder"},
        {"a file that is no song",
         [&] {
             write(root / "letter.txt", "Dear player,");
             return root / "letter.txt";
         },
         "letter.txt", "not a song"},
        {"a path that is not there", [&] { return root / "gone"; }, "gone", "does not exist"},
    };
    for (const Case& c : cases) {
        auto song = import_song(at(c.make()), data);
        // Stops here on success, since error() below may be read only when the import failed.
        ASSERT_FALSE(song) << c.what;
        const std::string& message = song.error().message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << c.what << ": " << message;
        // Checked after every case on the shared data folder, so anything half written, hidden
        // folders too, would fail the case that left it.
        EXPECT_TRUE(stored().empty()) << c.what;
    }
}

TEST_F(Importer, CommandPrintsOneLineASongAndGoesOnPastFailures) {
    const fs::path good = song_folder("good");
    auto import = [&](std::vector<std::string> args, std::ostream& out, std::ostream& err) {
        args.insert(args.end(), {"--data-dir", data.string()});
        auto options = ParseGameOptions("import", args);
        return options ? RunImport(*options, out, err) : 2;
    };
    std::ostringstream out, err;
    // The bad path comes first, to show that the good one after it is still imported; one failure
    // is enough for exit code 1.
    const int code = import({(root / "nothing").string(), good.string()}, out, err);
    EXPECT_EQ(code, 1);
    const std::string errors = err.str();
    EXPECT_NE(errors.find((root / "nothing").string()), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    // The whole output is parsed at once, which throws if there is more than one song's line. The
    // ordered type keeps the keys as printed, so the comparison below checks their order too.
    const auto line = nlohmann::ordered_json::parse(out.str());
    std::vector<std::string> keys;
    for (const auto& item : line.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"song", "title", "artist", "source", "length", "bpm",
                                              "chart", "music", "tracks", "seconds"}));
    EXPECT_EQ(line["tracks"][1],
              nlohmann::ordered_json::parse(
                  R"({"mode":"Hard","notes":4,"holds":1,"slides":1,"spreads":1})"));
    EXPECT_TRUE(fs::path(line["chart"].get<std::string>()).is_absolute());

    std::ostringstream quiet;
    EXPECT_EQ(import({good.string()}, quiet, err), 0);
    EXPECT_EQ(import({}, quiet, err), 2);
    // One title cannot serve two paths, so this gives the same code as a call with no path.
    EXPECT_EQ(import({good.string(), good.string(), "--title", "x"}, quiet, err), 2);
}

// What the game scene keeps in the record after the autoplayer played song `id`, on a run
// over `data`; the trace's last record line.
nlohmann::ordered_json play_and_record(const fs::path& data, int id, const fs::path& scratch) {
    const fs::path script = scratch / "script.txt", trace = scratch / "trace.jsonl";
    std::ofstream(script) << "until scene Lobby\nautoplay on\nplay " << id << " 0\n"
                          << "until popup PopupGameResult 20000\nframes 200\nrecord\n";
    const std::string command = std::string(TAPLINE_BINARY_DIR) +
                                "/cli/tapline headless --data-dir " + data.string() + " --script " +
                                script.string() + " > " + trace.string() + " 2>&1";
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // give back.
    EXPECT_EQ(std::system(command.c_str()), 0) << read(trace);
    nlohmann::ordered_json record;
    std::istringstream lines(read(trace));
    for (std::string line; std::getline(lines, line);) {
        // Standard error goes to the same file, so a line may not be JSON. With exceptions off
        // such a line gives a discarded value, which is no object and is passed over. With no
        // record line the result stays null, and the caller's contains check fails.
        auto event = nlohmann::ordered_json::parse(line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "record") record = event["record"];
    }
    return record;
}

TEST_F(Importer, AnImportedSongPlaysInMySongsAndKeepsItsRecordByItsId) {
    auto song = import_song(at(song_folder("tin_roof")), data);
    ASSERT_TRUE(song) << song.error().message;
    const int id = 14; // after the catalogue's songs
    auto record = play_and_record(data, id, root);
    ASSERT_TRUE(record.contains("mySongUserData")) << record.dump();
    // Points into record, which is assigned anew below; after that the entry has to be looked up
    // again.
    const auto& mine = record["mySongUserData"][song->info.id];
    EXPECT_GT(mine["bestScore"].get<int>(), 0) << record.dump();
    EXPECT_EQ(mine["clearCount"], 1);
    // Not at the song's position in the list: the catalogue's records stay the catalogue's.
    EXPECT_LE(record["songUserData"].size(), 14u);

    // Imported again, the song finds its record; played again, it counts on.
    ASSERT_TRUE(import_song(at(song_folder("tin_roof")), data));
    // A second process on the same data folder: the count can go from 1 to 2 only if the first
    // run's record was saved and found again.
    record = play_and_record(data, id, root);
    EXPECT_EQ(record["mySongUserData"][song->info.id]["clearCount"], 2);

    // Its replays re-play from its own chart.
    std::vector<fs::path> replays;
    for (const auto& entry : fs::directory_iterator(data / "replays"))
        replays.push_back(entry.path());
    ASSERT_FALSE(replays.empty());
    const std::string replay = std::string(TAPLINE_BINARY_DIR) + "/cli/tapline replay " +
                               replays.front().string() + " --data-dir " + data.string() +
                               " > /dev/null";
    EXPECT_EQ(std::system(replay.c_str()), 0);

    // Removed from My songs after the question: the folder goes, the record stays.
    const std::string popup = "Managers/PopupManager/PopupCanvas/PopupParent/PopupRemoveSong";
    std::ofstream(root / "remove.txt")
        << "until scene Lobby\nclick Canvas/Lobby/Tabs/TabMySongs\nframes 10\n"
        << "click Canvas/Lobby/SongList/Content/Song_" << id << "/ButtonRemove\n"
        << "until popup PopupRemoveSong\nframes 40\nclick " << popup << "/ButtonRemove\nframes 10\n"
        << "dump Canvas/Lobby/SongList/Content\nrecord\n";
    const std::string remove =
        std::string(TAPLINE_BINARY_DIR) + "/cli/tapline headless --data-dir " + data.string() +
        " --script " + (root / "remove.txt").string() + " > " + (root / "remove.jsonl").string();
    ASSERT_EQ(std::system(remove.c_str()), 0) << read(root / "remove.jsonl");
    EXPECT_FALSE(fs::exists(data / "songs" / song->info.id));
    const std::string trace = read(root / "remove.jsonl");
    // The quotes keep the search exact, so that Song_14 does not match a longer number.
    EXPECT_EQ(trace.find("\"Song_" + std::to_string(id) + "\""), std::string::npos)
        << "no longer listed";
    // A match on the text itself, so it relies on bestScore being the first key of the entry and
    // on JSON printed without spaces.
    EXPECT_NE(trace.find("\"" + song->info.id + "\":{\"bestScore\""), std::string::npos);
}

// Debian's muldjord songs: every strum of the human chart is a note at its time.
TEST(RealSongs, MuldjordChartsKeepEveryStrumTime) {
    const fs::path base = "/usr/share/games/fretsonfire/data/songs/muldjord";
    if (!fs::is_directory(base)) GTEST_SKIP() << "fretsonfire-songs-muldjord is not installed";
    int songs = 0;
    for (const auto& entry : fs::directory_iterator(base)) {
        if (!fs::exists(entry.path() / "notes.mid")) continue;
        ++songs;
        auto ini = read_song_ini(read(entry.path() / "song.ini"), "song.ini");
        ASSERT_TRUE(ini);
        auto human =
            read_fof_midi(read(entry.path() / "notes.mid"), "notes.mid", ini->delay_seconds());
        ASSERT_TRUE(human) << entry.path() << ": " << human.error().message;
        auto converted = to_one_column(*human);
        ASSERT_TRUE(converted) << entry.path();
        EXPECT_EQ(converted->chart.tracks.size(), human->tracks.size());
        EXPECT_FALSE(read_and_check_chart(chart_text(converted->chart), "c").has_error());
        for (std::size_t t = 0; t < human->tracks.size(); ++t) {
            const auto& notes = converted->chart.tracks[t].notes;
            // The search goes on from the last strum's note instead of starting over, which needs
            // both lists in order of time.
            std::size_t n = 0;
            for (const HumanNote& strum : human->tracks[t].notes) {
                // The chart note of this strum's chord: the latest not after it.
                while (n + 1 < notes.size() && notes[n + 1].time <= strum.time + 0.001)
                    ++n;
                ASSERT_NEAR(notes[n].time, strum.time + converted->lead, 0.001)
                    << entry.path() << " track " << t;
            }
        }
    }
    // The loop passes over folders without a MIDI file; the exact count shows that four songs were
    // really compared.
    EXPECT_EQ(songs, 4);
}

} // namespace
} // namespace tapline::song_import
