#pragma once
// A song's short text description, the one source of its music and its chart. One key a line,
// `#` starts a comment line, blank lines are skipped:
//
//   name: PebbleParade                # the key of the chart, music clip and cloud object
//   title: Pebble Parade              # the chart header's title (default: the name)
//   bpm: 100                          # 40 to 240
//   key: C major                      # a letter, optional # or b, major or minor
//   length: 34 bars                   # or "82 s"; optional when sections are given
//   sections: intro 4, verse 8, chorus 8, bridge 4, chorus 8, outro 2
//   instruments: drums pop, bass pluck, pad warm, lead bell
//   swing: 50                         # percent, 50 (straight) to 75; optional
//   seed: 7                           # optional, default 1
//   music: shipped                    # or cloud (downloaded from the bucket)
//   tracks: Easy, Normal, Hard        # 0 to 4 difficulties, in track order, or none
//   tutorial: yes                     # optional: the first track opens with every note kind
//
// Sections: intro, verse, chorus, bridge, break, outro, each with a number of bars. Without
// sections, a form of intro, alternating verses and choruses, and outro fills the length.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "songs/chart.h"
#include "tools/songgen/beat_grid.h"
#include "tools/songgen/theory.h"

namespace tapline::songgen {

enum class SectionKind { Intro, Verse, Chorus, Bridge, Break, Outro };
std::string_view section_kind_name(SectionKind kind);

struct SectionPlan {
    SectionKind kind = SectionKind::Verse;
    int bars = 8;
    bool operator==(const SectionPlan&) const = default;
};

enum class DrumKit { None, Pop, House, Trap, Breaks, Soft };
enum class BassStyle { None, Sub, Pluck, Square, Saw };
enum class PadStyle { None, Warm, Glass, Organ };
enum class LeadStyle { None, Bell, Square, Saw, Flute };

struct Instruments {
    DrumKit drums = DrumKit::None;
    BassStyle bass = BassStyle::None;
    PadStyle pad = PadStyle::None;
    LeadStyle lead = LeadStyle::None;
    bool operator==(const Instruments&) const = default;
};

enum class MusicPlace { Shipped, Cloud };

// The chart's names of the difficulties. Only the header parts of songs/chart.h are used, so the
// generator builds without the game's libraries (and its music is not made again whenever game
// code changes).
std::string_view mode_name(Difficulty difficulty);

struct SongDescription {
    std::string file; // where it was read from, for messages
    std::string name;
    std::string title;
    int bpm = 0;
    Key key;
    std::vector<SectionPlan> sections;
    Instruments instruments;
    int swing_percent = 50;
    std::uint32_t seed = 1;
    MusicPlace music = MusicPlace::Shipped;
    std::vector<Difficulty> tracks;
    bool tutorial = false;

    int bars() const;
    BeatGrid grid() const;
    double seconds() const; // the length of the sections, without the closing tail
};

// Errors read "FILE:LINE: KEY: problem" for a bad line and "FILE: problem" for a key that is
// missing or keys that disagree.
platform::Result<SongDescription> parse_description(std::string_view text, const std::string& file);
platform::Result<SongDescription> load_description(const std::filesystem::path& file);

// Every "*.txt" in `folder`, in file name order.
platform::Result<std::vector<SongDescription>>
load_descriptions(const std::filesystem::path& folder);

} // namespace tapline::songgen
