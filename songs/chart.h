#pragma once
// A song's note chart: one track per difficulty the song offers, each a time-ordered list of the
// notes to play. Charts ship as JSON text resources at "Data/Note/{song name}"; the JSON keys are
// the field names below, and a key the text lacks keeps the field's default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"
#include "platform/result.h"

namespace tapline {

enum class Difficulty : std::int32_t { Easy = 0, Normal = 1, Hard = 2, Crazy = 3 };

// Selects which of the three slide templates the board creates.
enum class NoteSlideDir : std::int32_t { Both = 0, Left = 1, Right = 2 };

// The note kind labels (`SongNote::name`), compared exactly; the board tries them in this order.
// Any other label is skipped by the board.
namespace note_label {
inline constexpr std::string_view SlideLeft = "C0";
inline constexpr std::string_view SlideRight = "D0";
inline constexpr std::string_view SlideBoth = "E0";
inline constexpr std::string_view Touch = "F0";
inline constexpr std::string_view TouchLong = "G0";
} // namespace note_label

bool is_note_label(std::string_view name);

// The latest a note may be due or end. The board moves notes at 20 units a second in 32-bit
// floats: past three hours a float's step is a visible share of one frame's movement, so notes
// would no longer move evenly (and far beyond it the board stops). Such a chart is an error.
inline constexpr float kMaxNoteSeconds = 3 * 60 * 60;

struct SongNote {
    std::string name;   // kind label, see note_label
    float time = 0;     // seconds on the music clock at which the note is due at the line
    float duration = 0; // hold length; the last note of a track also ends the chart with it
    bool operator==(const SongNote&) const = default;
    TAPLINE_RECORD(SongNote, name, time, duration)
};

struct SongNoteTrack {
    std::string mode; // a Difficulty member's name
    std::vector<SongNote> notes;

    // The Difficulty member whose name equals `mode` (case-sensitive).
    platform::Result<Difficulty> GetDifficulty() const;

    bool operator==(const SongNoteTrack&) const = default;

    TAPLINE_RECORD(SongNoteTrack, mode, notes)
};

// Informational only: no rule of play reads it.
struct SongNoteHeader {
    std::int32_t BPM = 0;
    std::string name;
    bool operator==(const SongNoteHeader&) const = default;
    TAPLINE_RECORD(SongNoteHeader, BPM, name)
};

struct SongNoteData {
    SongNoteHeader header;
    std::vector<SongNoteTrack> tracks; // a track's position here is its track index
    bool operator==(const SongNoteData&) const = default;
    TAPLINE_RECORD(SongNoteData, header, tracks)
};

std::optional<Difficulty> difficulty_from_name(std::string_view name);
std::string_view difficulty_name(Difficulty difficulty);

// One finding of the chart checker. `track` and `note` are zero-based indexes, as the game
// counts them; a finding about a whole track has no note, one about the whole file no track.
enum class ChartSeverity { Error, Warning };

struct ChartDiagnostic {
    ChartSeverity severity = ChartSeverity::Error;
    std::string file;
    std::optional<int> track;
    std::optional<int> note;
    std::string message;

    bool operator==(const ChartDiagnostic&) const = default;
};

struct LoadedChart {
    SongNoteData chart;
    std::vector<ChartDiagnostic> warnings; // the chart plays; these are worth a look
};

// Reads a chart for play. A chart with any error is refused: the error is the first error line
// (file, track, note and what is wrong) and says how many more there are.
platform::Result<LoadedChart> read_chart(std::string_view text, const std::string& file);

} // namespace tapline
