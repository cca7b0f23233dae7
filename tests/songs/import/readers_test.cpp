// The readers of outside chart formats, on small files written here from the formats' notes.

#include <gtest/gtest.h>

#include <cmath>

#include "songs/import/fof_song.h"
#include "songs/import/midi_file.h"
#include "songs/import/osu_beatmap.h"
#include "songs/import/stepmania.h"
#include "songs/import/tempo_map.h"
#include "tests/songs/import/midi_bytes.h"

namespace tapline::song_import {
namespace {

using test::midi_file;
using test::midi_track;

struct Gem {
    double time, end;
    int lane;
};

std::vector<Gem> gems(const HumanTrack& track) {
    std::vector<Gem> out;
    for (const HumanNote& n : track.notes)
        out.push_back({n.time, n.end, n.lane});
    return out;
}

// A size mismatch returns from this helper only, so the calling test goes on; ASSERT_EQ also needs
// the helper to return void.
void expect_gems(const HumanTrack& track, const std::vector<Gem>& expected) {
    const auto got = gems(track);
    ASSERT_EQ(got.size(), expected.size()) << track.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].time, expected[i].time, 1e-9) << track.name << " note " << i;
        EXPECT_NEAR(got[i].end, expected[i].end, 1e-9) << track.name << " note " << i;
        EXPECT_EQ(got[i].lane, expected[i].lane) << track.name << " note " << i;
    }
}

// Each event starts with its time step, seven bits a byte with the high bit set on all but the
// last: 83 60 is 3 x 128 + 96 = 480 ticks. The note on 62 has no status byte, so its 3E must be
// read as a note under the 90 before it.
TEST(MidiReader, ReadsRunningStatusZeroVelocityOffsAndTempo) {
    // 480 ticks a beat; tempo 0.5 s a beat, then 0.25 s from beat 2.
    const std::string events = "\x00\xFF\x03\x0BPART GUITAR"s +  // track name
                               "\x00\xFF\x51\x03\x07\xA1\x20"s + // 500000 us
                               "\x00\x90\x3C\x64"s +             // note on 60
                               "\x00\x3E\x64"s +                 // running status: note on 62
                               "\x83\x60\x3C\x00"s +             // +480: 60 off (velocity 0)
                               "\x00\x80\x3E\x40"s +             // 62 off
                               "\x00\xF0\x02\x01\xF7"s +         // sysex, skipped
                               "\x00\xFF\x2F\x00"s;
    auto midi = read_midi(midi_file(0, 480, {events}), "notes.mid");
    ASSERT_TRUE(midi) << midi.error().message;
    ASSERT_EQ(midi->tracks.size(), 1u);
    EXPECT_EQ(midi->tracks[0].name, "PART GUITAR");
    std::vector<std::pair<MidiEvent::Kind, std::int64_t>> seen;
    for (const MidiEvent& e : midi->tracks[0].events)
        seen.emplace_back(e.kind, e.tick);
    using K = MidiEvent::Kind;
    // The order is checked too. The note on with velocity 0 counts as a NoteOff, and neither the
    // sysex nor the end-of-track event leaves an entry.
    EXPECT_EQ(seen, (std::vector<std::pair<K, std::int64_t>>{{K::TrackName, 0},
                                                             {K::Tempo, 0},
                                                             {K::NoteOn, 0},
                                                             {K::NoteOn, 0},
                                                             {K::NoteOff, 480},
                                                             {K::NoteOff, 480}}));
    EXPECT_EQ(midi->tracks[0].events[1].microsPerQuarter, 500000u);
}

TEST(MidiReader, RefusesDamagedFiles) {
    // A well-formed track body of 12 bytes, matching the 0C in the hand-written chunk below, so
    // that the format number is the only thing wrong in that row.
    const std::string good = "\x00\x90\x3C\x64\x10\x80\x3C\x00\x00\xFF\x2F\x00"s;
    struct Case {
        const char* what;
        // Rows holding zero bytes need the s suffix, as a plain literal would end at the first
        // zero. One row splits its literal before ab because those letters would otherwise be read
        // as part of the hex escape; it announces 127 bytes and supplies two.
        std::string bytes;
        const char* message;
    } cases[] = {
        {"no header", "RIFF....", "not a MIDI file"},
        {"header cut", "MThd\x00\x00\x00\x06\x00"s, "cut off"},
        {"no track", midi_file(1, 480, {}), "no track"},
        {"data byte without status", midi_file(0, 480, {"\x00\x3C\x64"s}), "without a status"},
        {"meta longer than track",
         midi_file(0, 480,
                   {"\x00\xFF\x03\x7F"
                    "ab"s}),
         "longer than"},
        {"endless time step", midi_file(0, 480, {"\xFF\xFF\xFF\xFF\xFF"s}), "time step"},
        {"format 7",
         "MThd\x00\x00\x00\x06\x00\x07\x00\x01\x01\xE0"s + "MTrk\x00\x00\x00\x0C"s + good,
         "format 7"},
    };
    for (const Case& c : cases) {
        auto midi = read_midi(c.bytes, "x.mid");
        ASSERT_FALSE(midi) << c.what;
        EXPECT_NE(midi.error().message.find("x.mid"), std::string::npos) << c.what;
        EXPECT_NE(midi.error().message.find(c.message), std::string::npos)
            << c.what << ": " << midi.error().message;
    }
}

TEST(TempoMap, SumsSegmentsAndPauses) {
    TempoMap map(0.5);
    map.set_tempo(4, 0.25);
    map.add_pause(2, 1.0, false); // a stop: notes on beat 2 come before it
    map.add_pause(6, 0.5, true);  // a delay: notes on beat 6 come after it
    EXPECT_DOUBLE_EQ(map.seconds(2), 1.0);
    // Three beats at 0.5 s plus the stop of 1 s now behind. Beat 5 below is four beats at 0.5 s,
    // the stop, and one beat at the new 0.25 s.
    EXPECT_DOUBLE_EQ(map.seconds(3), 2.5);
    EXPECT_DOUBLE_EQ(map.seconds(5), 3.0 + 0.25);
    EXPECT_DOUBLE_EQ(map.seconds(6), 3.5 + 0.5);
}

// The pitch picks both level and lane: easy starts at 60, hard at 84 and expert at 96, so 99 is
// expert lane 3. The tempo changes in the first track also time the gems in the second.
TEST(FofMidi, DifficultiesTempoMapDelayAndSustains) {
    // Format 1: the tempo map in the first track, the gems in a named track.
    const std::string tempo = "\x00\xFF\x51\x03\x07\xA1\x20"s +    // 120 bpm
                              "\x87\x40\xFF\x51\x03\x03\xD0\x90"s; // +960 ticks: 240 bpm
    const std::string gems = "\x00\xFF\x03\x08PART BAS"s + "\x00\x90\x60\x64"s +
                             "\x00\x90\x63\x64"s +     // expert 96 + 99 (a chord) at 0
                             "\x00\x90\x3C\x64"s +     // easy 60 at 0
                             "\x00\x90\x41\x64"s +     // 65: a forced-strum marker, no note
                             "\x83\x60\x80\x60\x00"s + // +480: expert 96 off (a sustain of a beat)
                             "\x00\x80\x63\x00"s +     // 99 off
                             "\x00\x80\x3C\x00"s + "\x00\x80\x41\x00"s +
                             "\x83\x60\x90\x54\x64"s + // 960: hard 84 on
                             "\x3C\x80\x54\x00"s +     // +60 ticks: too short for a sustain
                             "\x00\xFF\x2F\x00"s;
    // The last argument shifts the notes by 0.25 s, so tick 0 lands at 0.25 and tick 480, half a
    // second later, at 0.75.
    auto song = read_fof_midi(midi_file(1, 480, {tempo, gems}), "notes.mid", 0.25);
    ASSERT_TRUE(song) << song.error().message;
    ASSERT_EQ(song->tracks.size(), 3u); // no medium: only the difficulties with notes
    EXPECT_EQ(song->tracks[0].named, Difficulty::Easy);
    EXPECT_EQ(song->tracks[1].named, Difficulty::Hard);
    EXPECT_EQ(song->tracks[2].named, Difficulty::Crazy);
    expect_gems(song->tracks[0], {{0.25, 0.75, 0}}); // off with the expert notes
    // 960 ticks at 120 bpm = 1 s; 60 ticks at 240 bpm = 1/32 s: a tap.
    expect_gems(song->tracks[1], {{1.25, 1.25, 0}});
    expect_gems(song->tracks[2], {{0.25, 0.75, 0}, {0.25, 0.75, 3}});
    // The song's tempo is the first one in the map, not the later 240.
    EXPECT_DOUBLE_EQ(song->bpm, 120);
}

// Note 32 held for 16 ticks is valid MIDI but belongs to no level, so the file is read and still
// refused.
TEST(FofMidi, NoNoteTrackIsAnError) {
    auto song =
        read_fof_midi(midi_file(1, 480, {"\x00\x90\x20\x64\x10\x80\x20\x00"s}), "notes.mid", 0);
    ASSERT_FALSE(song);
    EXPECT_NE(song.error().message.find("notes.mid: no track holds notes"), std::string::npos);
}

// Ticks are 192 a beat and B counts thousandths of a beat per minute, so 120000 is 120 bpm. N 5
// and N 6 are flags that add no gem, and the S and E lines add none either. The gem at tick 576 is
// held for 32 ticks, a sixth of a beat or about 0.17 s, and comes out as a tap; the open one keeps
// its 192 ticks, a full second.
TEST(FofChart, SyncTrackOffsetSustainsAndFlags) {
    const std::string text = R"([Song]
{
  Name = "Tin Roof"
  Artist = "The Gutters"
  Resolution = 192
  Offset = 0.5
  MusicStream = "song.ogg"
}
[SyncTrack]
{
  0 = TS 4
  0 = B 120000
  384 = B 60000
}
[ExpertSingle]
{
  0 = N 0 0
  0 = N 4 0
  0 = N 5 0
  192 = S 2 192
  192 = E solo
  384 = N 7 192
  576 = N 2 32
  576 = N 6 0
}
[MediumSingle]
{
}
)";
    // The 0.1 given here adds to the file's own Offset of 0.5.
    auto song = read_fof_chart(text, "notes.chart", 0.1);
    ASSERT_TRUE(song) << song.error().message;
    EXPECT_EQ(song->title, "Tin Roof");
    EXPECT_EQ(song->artist, "The Gutters");
    EXPECT_EQ(song->audio, std::vector<std::string>{"song.ogg"});
    ASSERT_EQ(song->tracks.size(), 1u);
    EXPECT_EQ(song->tracks[0].named, Difficulty::Crazy);
    // Tick 384 = 1 s; after it a beat is 1 s. Shift 0.6 s. Open (7) is the middle lane.
    expect_gems(song->tracks[0], {{0.6, 0.6, 0}, {0.6, 0.6, 4}, {1.6, 2.6, 2}, {2.6, 2.6, 2}});
}

TEST(FofChart, RefusesBrokenStructure) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Song]\n{\n{\n}\n}\n", "a section inside a section"},
        {"[Song]\n{\n Resolution = 0\n}\n", "Resolution"},
        {"[Song]\n{\n}\n[SyncTrack]\n{\n 0 = B 0\n}\n", "a tempo of 0"},
        {"[Song]\n{\n", "no closing }"},
        {"hello\n", "not a [section] header"},
        {"[Song]\n{\n}\n[ExpertSingle]\n{\n 0 = S 2 10\n}\n", "no notes"},
    };
    for (const Case& c : cases) {
        auto song = read_fof_chart(c.text, "notes.chart", 0);
        ASSERT_FALSE(song) << c.text;
        EXPECT_NE(song.error().message.find(c.message), std::string::npos) << song.error().message;
    }
}

// Latin-1 bytes become UTF-8, so E9 turns into C3 A9. The section header matches despite its
// capital letter, keys and values lose the spaces and carriage returns around them, and the second
// name belongs to another section and must not replace the first. The delay is in milliseconds:
// -250 gives -0.25 s.
TEST(SongIni, SectionKeysSpacesAndLatin1) {
    auto ini = read_song_ini("; comment\n[Song]\r\nname=Caf\xE9\r\n  artist  =  Zo\xEB  \r\n"
                             "delay = -250\n[other]\nname = not this\n",
                             "song.ini");
    ASSERT_TRUE(ini) << ini.error().message;
    EXPECT_EQ(ini->get("name"), "Caf\xC3\xA9");
    EXPECT_EQ(ini->get("artist"), "Zo\xC3\xAB");
    EXPECT_DOUBLE_EQ(ini->delay_seconds(), -0.25);
    auto none = read_song_ini("name = x\n", "song.ini");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "song.ini: no [song] section");
}

// A measure is four beats however many rows it has: the first has 4 rows, one beat each, the
// second 8, half a beat each. The digit 1 is a tap, 2 starts a hold, 3 ends it in the same lane,
// and the M on beat 3 makes no note.
TEST(Simfile, SmTimingHoldsMinesAndDifficulties) {
    // 120 bpm, beat 0 at 0.1 s; 240 bpm from beat 4; a 0.5 s stop at beat 2.
    const std::string text = R"(#TITLE:Paper Kite;
#ARTIST:Nobody;
#MUSIC:kite.ogg;
#OFFSET:-0.100;
#BPMS:0.000=120.000,
4.000=240.000;
#STOPS:2.000=0.500;   // after the notes on beat 2
#NOTES:
     dance-single:
     someone:
     Hard:
     7:
     0,0,0,0,0:
1001
0000
2000
0M00
,
3000
0100
0010
0001
0000
0000
0000
0000
;
#NOTES:dance-single:x:Beginner:1:0:1000
0000
0000
0000
;
#NOTES:dance-single:x:Easy:2:0:0100
0000
0000
0000
;
#NOTES:dance-double:x:Challenge:9:0:10000000
0000000
0000000
0000000
;
)";
    auto song = read_simfile(text, "kite.sm", SimfileKind::Sm);
    ASSERT_TRUE(song) << song.error().message;
    EXPECT_EQ(song->title, "Paper Kite");
    EXPECT_EQ(song->audio, std::vector<std::string>{"kite.ogg"});
    ASSERT_EQ(song->tracks.size(), 2u); // Beginner gives way to Easy; double is another style
    // Tracks keep the file's order here, so Hard stays ahead of Easy.
    EXPECT_EQ(song->tracks[0].named, Difficulty::Hard);
    EXPECT_EQ(song->tracks[1].named, Difficulty::Easy);
    // Beat 0: 0.1 s; beat 2: 1.1 s (hold head); beat 4: 2.1 + 0.5 stop = 2.6 s (hold end);
    // then 8 rows of a measure at 240 bpm: half a beat each = 0.125 s.
    expect_gems(song->tracks[0], {{0.1, 0.1, 0},
                                  {0.1, 0.1, 3},
                                  {1.1, 2.6, 0},
                                  {2.725, 2.725, 1},
                                  {2.85, 2.85, 2},
                                  {2.975, 2.975, 3}});
    EXPECT_FALSE(song->remarks.empty());
}

// Tags after a #NOTEDATA belong to that chart and win over those at the top, so the first chart
// runs at 120 bpm, not 60. Its beat 3 is 1.5 s, plus the 0.25 s delay, less 0.5 s for the warped
// beat: 1.25. The note on beat 2 lies inside the warp and is dropped, which leaves three.
TEST(Simfile, SscChartsCarryTheirOwnTimingDelaysAndWarps) {
    const std::string text = R"(#VERSION:0.83;
#TITLE:Glass;
#MUSIC:glass.ogg;
#OFFSET:0;
#BPMS:0=60;
#NOTEDATA:;
#STEPSTYPE:dance-single;
#DIFFICULTY:Challenge;
#BPMS:0=120;
#DELAYS:1=0.25;
#WARPS:2=1;
#NOTES:
1000
1000
1000
1000
;
#NOTEDATA:;
#STEPSTYPE:dance-single;
#DIFFICULTY:Medium;
#NOTES:
0010
0000
0000
0000
;
)";
    auto song = read_simfile(text, "glass.ssc", SimfileKind::Ssc);
    ASSERT_TRUE(song) << song.error().message;
    ASSERT_EQ(song->tracks.size(), 2u);
    EXPECT_EQ(song->tracks[0].named, Difficulty::Crazy);
    // Its own 120 bpm; beat 1 after a 0.25 s delay; beat 2 warped over; beat 3 loses the
    // warped beat's half second.
    expect_gems(song->tracks[0], {{0, 0, 0}, {0.75, 0.75, 0}, {1.25, 1.25, 0}});
    expect_gems(song->tracks[1], {{0, 0, 2}});
}

// The last row's chart holds nothing but a mine, so it counts as having no notes.
TEST(Simfile, RefusesWhatCannotBeTimed) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"#TITLE:x;", "no charts"},
        {"#BPMS:0=-120;\n#NOTES:dance-single:a:Hard:1:0:1000\n;", "a tempo of"},
        {"#BPMS:zero;\n#NOTES:dance-single:a:Hard:1:0:1000\n;", "is not beat=value"},
        {"#BPMS:0=120;\n#NOTES:dance-single:a:Hard\n;", "fields instead of 6"},
        {"#NOTES:dance-single:a:Hard:1:0:1000\n;", "no #BPMS"},
        {"#BPMS:0=120;\n#NOTES:dance-single:a:Hard:1:0:0000\nM000\n;", "no notes"},
    };
    for (const Case& c : cases) {
        auto song = read_simfile(c.text, "x.sm", SimfileKind::Sm);
        ASSERT_FALSE(song) << c.text;
        EXPECT_NE(song.error().message.find(c.message), std::string::npos) << song.error().message;
    }
}

TEST(Osu, ManiaLanesHoldsAndStandardSliders) {
    // In mania mode the lane is x times the lane count over 512, rounded down: with CircleSize 4,
    // 64 gives 0, 192 gives 1 and 448 gives 3. Type 128 is a hold whose end, 2250 ms, comes before
    // the first colon. A beat of 500 ms makes 120 bpm.
    const std::string mania = R"(osu file format v14

[General]
AudioFilename: audio.mp3
Mode: 3

[Metadata]
Title:Rain Gauge
Artist:Ada
Version:4K Hard

[Difficulty]
CircleSize:4

[TimingPoints]
0,500,4,1,0,100,1,0

[HitObjects]
64,192,1000,1,0,0:0:0:0:
448,192,1500,128,0,2250:0:0:0:0:
192,192,1500,1,0,0:0:0:0:
)";
    auto song = read_osu(mania, "hard.osu");
    ASSERT_TRUE(song) << song.error().message;
    EXPECT_EQ(song->title, "Rain Gauge");
    EXPECT_EQ(song->audio, std::vector<std::string>{"audio.mp3"});
    ASSERT_EQ(song->tracks.size(), 1u);
    EXPECT_EQ(song->tracks[0].lanes, 4);
    EXPECT_DOUBLE_EQ(song->bpm, 120);
    expect_gems(song->tracks[0], {{1.0, 1.0, 0}, {1.5, 2.25, 3}, {1.5, 1.5, 1}});

    // The negative beat length at 1000 is not a tempo but a slider speed: -50 doubles it. Without
    // it the slider would last two beats and end at 2.0. Type 12 is a spinner with the new-combo
    // bit, held until its end at 4000 ms.
    const std::string standard = R"(osu file format v14
[General]
AudioFilename: a.ogg
Mode: 0
[Difficulty]
SliderMultiplier:1
[TimingPoints]
0,500,4,1,0,100,1,0
1000,-50,4,1,0,100,0,0
[HitObjects]
0,0,500,1,0
256,192,1000,2,0,B|300:192,2,100
256,192,3000,12,0,4000
)";
    song = read_osu(standard, "std.osu");
    ASSERT_TRUE(song) << song.error().message;
    // A slider of 100 pixels, twice, at 1 x 100 x 2 pixels a beat: one beat (0.5 s).
    expect_gems(song->tracks[0], {{0.5, 0.5, 0}, {1.0, 1.5, 2}, {3.0, 4.0, 2}});

    auto wrong = read_osu("[General]\nMode: 3\n", "x.osu");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().message.find("not an osu! beatmap"), std::string::npos);
}

} // namespace
} // namespace tapline::song_import
