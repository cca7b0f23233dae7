/*
 * Reads five-fret guitar songs, from a MIDI file or a text chart, into one HumanSong with a track
 * per difficulty. Both readers build the tempo map first, then turn ticks into beats and beats
 * into seconds, shifted by the delay the caller passes in (SongIni can supply one). Notes go into
 * four prepared tracks, one per entry of kLevels; at the end the empty ones are dropped and the
 * rest sorted by time. A song left without notes is an error. The file also reads song.ini and
 * recognises stem file names.
 */
#include "songs/import/fof_song.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "songs/import/midi_file.h"
#include "songs/import/tempo_map.h"
#include "songs/import/text.h"

namespace tapline::song_import {
namespace {

// The four difficulties of a five-fret chart, easiest first.
struct FretLevel {
    // Used as the track's name and, with its first letter raised, to find the chart section
    // ("easy" gives "EasySingle").
    const char* name;
    Difficulty difficulty;
};
// The order is relied on: the index is a track's rank, and read_fof_midi gets the same index from
// the octave of a key.
constexpr std::array<FretLevel, 4> kLevels{{{"easy", Difficulty::Easy},
                                            {"medium", Difficulty::Normal},
                                            {"hard", Difficulty::Hard},
                                            {"expert", Difficulty::Crazy}}};
constexpr int kFrets = 5;
// Shorter sustains are not sustains in play: a twelfth of a whole note.
constexpr double kMinSustainBeats = 1.0 / 3.0;

// One track per level, in kLevels order, so that the readers can index by level before they know
// which levels hold notes.
std::vector<HumanTrack> empty_tracks() {
    std::vector<HumanTrack> tracks;
    for (std::size_t i = 0; i < kLevels.size(); ++i) {
        HumanTrack track;
        track.name = kLevels[i].name;
        track.named = kLevels[i].difficulty;
        track.rank = static_cast<double>(i);
        track.lanes = kFrets;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// Takes the tracks over and moves the filled ones into the song. A dropped level does not change
// the rank of the others.
void keep_tracks_with_notes(HumanSong& song, std::vector<HumanTrack> tracks) {
    for (HumanTrack& track : tracks) {
        if (track.notes.empty()) continue;
        // Needed because MIDI notes are added when they end: a long note lands after shorter ones
        // that began later. Being stable, the sort keeps the order of notes at the same time.
        std::stable_sort(track.notes.begin(), track.notes.end(),
                         [](const HumanNote& a, const HumanNote& b) { return a.time < b.time; });
        song.tracks.push_back(std::move(track));
    }
}

bool is_guitar_name(std::string_view name) {
    return iequals(trim(name), "PART GUITAR") || iequals(trim(name), "T1 GEMS");
}

// Looks at the key range that read_fof_midi walks, from 60 (easy, fret 0) to 100 (expert, fret 4).
bool has_gems(const MidiTrack& track) {
    return std::any_of(track.events.begin(), track.events.end(), [](const MidiEvent& e) {
        return e.kind == MidiEvent::Kind::NoteOn && e.key >= 60 && e.key <= 100;
    });
}

} // namespace

std::string SongIni::get(const std::string& key) const {
    auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

// Milliseconds made seconds: "250" gives 0.25. A value that does not parse, or of 10,000 s and
// more either way, counts as no delay.
double SongIni::delay_seconds() const {
    auto ms = parse_double(get("delay"));
    return ms && std::abs(*ms) < 1e7 ? *ms / 1000.0 : 0.0;
}

// Keeps the key=value lines under [song] and passes over other sections, comments and lines
// without "=". Keys are stored in lower case, so get has to be asked in lower case; a repeated key
// keeps its last value.
platform::Result<SongIni> read_song_ini(std::string_view text, const std::string& file) {
    const std::string utf8 = to_utf8(text);
    SongIni ini;
    bool inSong = false, sawSong = false;
    for (std::string_view line : split_lines(utf8)) {
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            inSong = iequals(line, "[song]");
            // Remembered apart from inSong, which a later section clears again. An empty [song]
            // section is still accepted.
            sawSong = sawSong || inSong;
            continue;
        }
        if (!inSong) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key = lower(trim(line.substr(0, equals)));
        if (!key.empty()) ini.values[key] = std::string(trim(line.substr(equals + 1)));
    }
    if (!sawSong) return platform::make_error(file, "no [song] section");
    return ini;
}

// Picks one guitar track, pairs its note-ons and note-offs per key, and sorts the notes into
// levels and lanes by key number.
platform::Result<HumanSong> read_fof_midi(std::string_view bytes, const std::string& file,
                                          double delaySeconds) {
    auto midi = read_midi(bytes, file);
    if (!midi) return midi.error();

    TempoMap tempo;
    const double ticksPerBeat = midi->division;
    if (!midi->smpte) {
        // The tempo map lives in the first track (in a format-0 file, the only one).
        for (const MidiEvent& e : midi->tracks.front().events)
            if (e.kind == MidiEvent::Kind::Tempo && e.microsPerQuarter > 0)
                tempo.set_tempo(static_cast<double>(e.tick) / ticksPerBeat,
                                e.microsPerQuarter / 1e6);
    } else {
        tempo = TempoMap(1.0); // ticks per second: a "beat" is one second
    }

    const MidiTrack* guitar = nullptr;
    for (const MidiTrack& track : midi->tracks)
        if (!guitar && is_guitar_name(track.name) && has_gems(track)) guitar = &track;
    // No named guitar track with gems: the first track that has any is taken.
    for (const MidiTrack& track : midi->tracks)
        if (!guitar && has_gems(track)) guitar = &track;
    if (!guitar) return platform::make_error(file, "no track holds notes of a difficulty (60-100)");

    std::vector<HumanTrack> tracks = empty_tracks();
    // Per key, the tick of the note-on still open.
    std::array<std::int64_t, 128> open;
    // -1 marks a key with no open note, as 0 is a valid tick.
    open.fill(-1);
    // Ends the open note of a key and files it. The key must be a gem key with a note open: the
    // level indexes tracks unchecked.
    auto close = [&](int key, std::int64_t endTick) {
        const std::int64_t start = open[static_cast<std::size_t>(key)];
        open[static_cast<std::size_t>(key)] = -1;
        // Each level has its own octave from 60 up: key 98 is 38 above, so level 3 (expert), fret
        // 2.
        const int level = (key - 60) / 12, fret = (key - 60) % 12;
        const double startBeat = static_cast<double>(start) / ticksPerBeat;
        const double endBeat = static_cast<double>(endTick) / ticksPerBeat;
        HumanNote note;
        note.lane = fret;
        note.time = tempo.seconds(startBeat) + delaySeconds;
        // A note too short to hold gets its start as its end: at 480 ticks a beat, one under 160
        // ticks.
        note.end = endBeat - startBeat >= kMinSustainBeats ? tempo.seconds(endBeat) + delaySeconds
                                                           : note.time;
        tracks[static_cast<std::size_t>(level)].notes.push_back(note);
    };
    for (const MidiEvent& e : guitar->events) {
        if (e.kind != MidiEvent::Kind::NoteOn && e.kind != MidiEvent::Kind::NoteOff) continue;
        // Gems only: 65/66 (and the like) mark forced strums and hammer-ons, not notes.
        if (e.key < 60 || e.key > 100 || (e.key - 60) % 12 >= kFrets) continue;
        // Runs for a note-on as well, so a key struck again ends its earlier note at that tick. A
        // note-off with nothing open does nothing.
        if (open[static_cast<std::size_t>(e.key)] >= 0) close(e.key, e.tick);
        if (e.kind == MidiEvent::Kind::NoteOn) open[static_cast<std::size_t>(e.key)] = e.tick;
    }
    // A note never closed ends at its own start, which makes it a plain note without a sustain.
    for (int key = 0; key < 128; ++key)
        if (open[static_cast<std::size_t>(key)] >= 0)
            close(key, open[static_cast<std::size_t>(key)]);

    HumanSong song;
    song.bpm = 60.0 / tempo.first_seconds_per_beat();
    keep_tracks_with_notes(song, std::move(tracks));
    if (song.tracks.empty()) return platform::make_error(file, "no notes in the guitar track");
    return song;
}

// Works in two passes: the text is first gathered into sections, then these are read in the order
// their values depend on each other, whatever their order in the file. A fault in the layout is
// reported with its line number.
platform::Result<HumanSong> read_fof_chart(std::string_view text, const std::string& file,
                                           double delaySeconds) {
    // Has to outlive `sections`, whose values are views into it.
    const std::string utf8 = to_utf8(text);
    std::map<std::string, std::vector<std::pair<std::string, std::string_view>>> sections;
    std::string section;
    bool inBody = false;
    int lineNumber = 0;
    // Reads lineNumber by reference, so it names the line the loop has reached.
    auto at = [&](const std::string& what) {
        return platform::make_error(file + ":" + std::to_string(lineNumber), what);
    };
    for (std::string_view line : split_lines(utf8)) {
        ++lineNumber;
        line = trim(line);
        if (line.empty() || line.substr(0, 2) == "//") continue;
        if (line == "{") {
            if (inBody) return at("a section inside a section");
            if (section.empty()) return at("a { before any [section]");
            inBody = true;
            continue;
        }
        if (line == "}") {
            if (!inBody) return at("a } without its {");
            inBody = false;
            // Cleared so that the next { needs a header of its own.
            section.clear();
            continue;
        }
        if (!inBody) {
            if (line.front() != '[' || line.back() != ']') return at("not a [section] header");
            section = std::string(trim(line.substr(1, line.size() - 2)));
            sections[section]; // a section may be empty
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return at("a line without =");
        // A section that appears twice has its lines joined; repeated keys are kept, since several
        // notes share one tick.
        sections[section].emplace_back(std::string(trim(line.substr(0, equals))),
                                       trim(line.substr(equals + 1)));
    }
    if (inBody) return platform::make_error(file, "the last section has no closing }");
    if (!sections.count("Song")) return platform::make_error(file, "no [Song] section");

    HumanSong song;
    double resolution = 192, offset = 0;
    auto unquote = [](std::string_view v) {
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return std::string(v);
    };
    // Comes before the tempo and the notes, which need the resolution to turn ticks into beats.
    for (const auto& [key, value] : sections["Song"]) {
        if (key == "Resolution") {
            auto r = parse_double(value);
            if (!r || *r < 1 || *r > 1e6)
                return platform::make_error(file, "Resolution " + std::string(value) +
                                                      " is not a tick count from 1 up");
            resolution = *r;
        } else if (key == "Offset") {
            auto o = parse_double(value);
            if (o && std::abs(*o) < 1e5) offset = *o;
        } else if (key == "Name") {
            song.title = unquote(value);
        } else if (key == "Artist") {
            song.artist = unquote(value);
        } else if (key == "Charter") {
            song.charter = unquote(value);
        } else if (key == "MusicStream" || key == "GuitarStream" || key == "RhythmStream" ||
                   key == "BassStream" || key == "DrumStream" || key == "KeysStream" ||
                   key == "VocalStream") {
            // Streams are kept in file order, whichever kind they are.
            song.audio.push_back(unquote(value));
        }
    }

    // The upper bound of 2^40, put on lengths too, keeps tick + length far from overflowing 64
    // bits.
    auto tick_of = [&](const std::string& key) -> std::optional<std::int64_t> {
        auto tick = parse_integer(key);
        if (!tick || *tick < 0 || *tick > (std::int64_t{1} << 40)) return std::nullopt;
        return tick;
    };
    TempoMap tempo;
    for (const auto& [key, value] : sections["SyncTrack"]) {
        auto tick = tick_of(key);
        if (!tick) return platform::make_error(file, "[SyncTrack]: \"" + key + "\" is not a tick");
        auto parts = split(value, ' ');
        if (parts.size() >= 2 && parts[0] == "B") {
            auto milliBpm = parse_double(parts[1]);
            if (!milliBpm || *milliBpm <= 0)
                return platform::make_error(file, "[SyncTrack]: a tempo of " +
                                                      std::string(parts[1]) + " at tick " + key);
            // The value is in thousandths of a bpm: 120000 gives 60000 / 120000 = 0.5 s a beat.
            tempo.set_tempo(static_cast<double>(*tick) / resolution, 60000.0 / *milliBpm);
        }
    }
    // The chart's own offset and the caller's delay add up.
    const double shift = offset + delaySeconds;
    auto seconds = [&](std::int64_t tick) {
        return tempo.seconds(static_cast<double>(tick) / resolution) + shift;
    };

    std::vector<HumanTrack> tracks = empty_tracks();
    for (std::size_t level = 0; level < kLevels.size(); ++level) {
        std::string name = kLevels[level].name;
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        auto found = sections.find(name + "Single");
        if (found == sections.end()) continue;
        for (const auto& [key, value] : found->second) {
            auto tick = tick_of(key);
            if (!tick)
                return platform::make_error(file,
                                            "[" + name + "Single]: \"" + key + "\" is not a tick");
            auto parts = split(value, ' ');
            if (parts.size() < 3 || parts[0] != "N") continue; // star power, events
            auto fret = parse_integer(parts[1]);
            auto length = parse_integer(parts[2]);
            if (!fret || !length || *length < 0 || *length > (std::int64_t{1} << 40)) continue;
            // 0-4 lanes, 7 an open strum (the middle, for gestures); 5 and 6 are flags.
            if (!((*fret >= 0 && *fret < kFrets) || *fret == 7)) continue;
            HumanNote note;
            // An open strum goes to lane 5 / 2 = 2.
            note.lane = *fret == 7 ? kFrets / 2 : static_cast<int>(*fret);
            note.time = seconds(*tick);
            // At the default resolution of 192 a sustain needs 64 ticks; a shorter one ends where
            // it starts.
            note.end = static_cast<double>(*length) >= resolution * kMinSustainBeats
                           ? seconds(*tick + *length)
                           : note.time;
            tracks[level].notes.push_back(note);
        }
    }
    song.bpm = 60.0 / tempo.first_seconds_per_beat();
    keep_tracks_with_notes(song, std::move(tracks));
    if (song.tracks.empty())
        return platform::make_error(file, "no notes in an Easy/Medium/Hard/ExpertSingle section");
    return song;
}

// Compares the whole name without regard to case: "Drums_1.OGG" is a stem, "preview.ogg" is not.
bool is_fof_stem(std::string_view fileName) {
    const std::string name = lower(fileName);
    // Five characters are the least that leave a name before ".ogg"; the test also keeps size() -
    // 4 from wrapping.
    if (name.size() < 5 || name.substr(name.size() - 4) != ".ogg") return false;
    const std::string stem = name.substr(0, name.size() - 4);
    for (const char* known : {"song", "guitar", "rhythm", "bass", "drums", "drums_1", "drums_2",
                              "drums_3", "drums_4", "vocals", "keys"})
        if (stem == known) return true;
    return false;
}

} // namespace tapline::song_import
