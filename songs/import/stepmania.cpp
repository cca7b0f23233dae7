/*
 * Reads a StepMania simfile, .sm or .ssc, into a song with a track for each usable chart of one
 * steps type. read_tags splits the text into tags whose values are views into a buffer that
 * read_simfile keeps alive; the views in Timing and Chart point into the same buffer. make_clock
 * turns a set of timing tags into a Clock, and read_notes asks that clock for the time of each
 * row. .sm charts share the song's timing, while .ssc charts can bring their own, so the clock is
 * settled for each chart before its notes are read.
 */
#include "songs/import/stepmania.h"

#include <algorithm>
#include <cmath>

#include "songs/import/tempo_map.h"
#include "songs/import/text.h"

namespace tapline::song_import {
namespace {

struct Tag {
    std::string name; // upper case
    std::string_view value;
};

// `#NAME:value;` pairs, comments removed first. A tag whose `;` is missing ends where the next
// line starts with `#`, as StepMania reads it.
std::vector<Tag> read_tags(std::string_view text, std::string& storage) {
    storage.clear();
    for (std::string_view line : split_lines(text)) {
        const auto comment = line.find("//");
        storage.append(line.substr(0, comment));
        storage += '\n';
    }
    std::vector<Tag> tags;
    std::string_view rest = storage;
    while (true) {
        const auto hash = rest.find('#');
        if (hash == std::string_view::npos) break;
        rest.remove_prefix(hash + 1);
        const auto colon = rest.find_first_of(":;");
        if (colon == std::string_view::npos) break;
        Tag tag;
        for (char c : rest.substr(0, colon))
            tag.name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        // A tag closed before any colon, as in #NAME;, is kept with an empty value.
        if (rest[colon] == ';') {
            rest.remove_prefix(colon + 1);
            tags.push_back(std::move(tag));
            continue;
        }
        rest.remove_prefix(colon + 1);
        std::size_t end = rest.find(';');
        const std::size_t nextTag = rest.find("\n#");
        // npos is the largest value, so this also covers a tag with no ; after it. In #TITLE:A, a
        // newline, then #ARTIST:B; the title ends as A, and dropping end + 1 characters removes
        // the newline but keeps the # for the next round.
        if (nextTag < end) end = nextTag;
        tag.value = rest.substr(0, std::min(end, rest.size()));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        tags.push_back(std::move(tag));
    }
    return tags;
}

struct Timing {
    std::string_view bpms, stops, delays, warps, offset;
};

struct Chart {
    std::string stepsType, difficulty, description;
    std::string_view notes;
    Timing timing; // .ssc charts may carry their own
};

// Types outside the list take the width of the first row of notes, so 0000000 gives 7 lanes;
// without any row it is 4.
int lanes_of(const std::string& stepsType, std::string_view notes) {
    const std::string type = lower(trim(stepsType));
    if (type == "dance-single") return 4;
    if (type == "dance-double") return 8;
    if (type == "dance-solo") return 6;
    if (type == "pump-single") return 5;
    if (type == "pump-double") return 10;
    for (std::string_view line : split_lines(notes)) {
        line = trim(line);
        if (!line.empty() && line.front() != ',') return static_cast<int>(line.size());
    }
    return 4;
}

// "beat=value,beat=value"; `what` names the tag in errors.
platform::Result<std::vector<std::pair<double, double>>>
pairs(std::string_view list, const std::string& file, const char* what) {
    std::vector<std::pair<double, double>> out;
    for (std::string_view item : split(list, ',')) {
        item = trim(item);
        if (item.empty()) continue;
        const auto equals = item.find('=');
        auto beat = parse_double(item.substr(0, equals));
        auto value =
            equals == std::string_view::npos ? std::nullopt : parse_double(item.substr(equals + 1));
        if (!beat || !value)
            return platform::make_error(file, std::string("#") + what + ": \"" + std::string(item) +
                                                  "\" is not beat=value");
        out.emplace_back(*beat, *value);
    }
    return out;
}

struct Clock {
    TempoMap tempo;
    double offset = 0;
    std::vector<std::pair<double, double>> warps; // start beat, length in beats
    double bpm = 0;

    // The start beat is inside the warp and the end beat is not: a warp at 8 of length 4 covers 8
    // up to, but not including, 12.
    bool warped(double beat) const {
        return std::any_of(warps.begin(), warps.end(), [beat](const auto& w) {
            return beat >= w.first && beat < w.first + w.second;
        });
    }
    // A positive offset makes beats earlier, a negative one later. With a steady 0.5 s a beat and
    // a warp at 8 of length 4, beat 12 is 6 s less the 2 s of the warp, so 4 s before the offset
    // is applied.
    double seconds(double beat) const {
        double t = tempo.seconds(beat) - offset;
        // A warp's beats take no time.
        for (const auto& [start, length] : warps)
            if (beat >= start + length) t -= tempo.seconds(start + length) - tempo.seconds(start);
        return t;
    }
};

platform::Result<Clock> make_clock(const Timing& timing, const std::string& file) {
    Clock clock;
    auto bpms = pairs(timing.bpms, file, "BPMS");
    if (!bpms) return bpms.error();
    if (bpms->empty()) return platform::make_error(file, "no #BPMS");
    for (const auto& [beat, bpm] : *bpms) {
        // The tempo is a divisor below, so zero and negative values are refused here.
        if (bpm <= 0 || bpm > 1e6)
            return platform::make_error(file, "#BPMS: a tempo of " + std::to_string(bpm) +
                                                  " at beat " + std::to_string(beat));
        // Stored as seconds a beat, so 120 gives 0.5; a tempo set before beat 0 counts from beat
        // 0.
        clock.tempo.set_tempo(std::max(0.0, beat), 60.0 / bpm);
    }
    clock.bpm = 60.0 / clock.tempo.first_seconds_per_beat();
    // In StepMania a note on the beat of a stop comes before the pause, and one on the beat of a
    // delay after it; the flag hands that difference to the tempo map. Pauses of 0 or less, or of
    // 100000 s or more, are dropped without an error.
    for (auto [list, before] : {std::pair{timing.stops, false}, std::pair{timing.delays, true}}) {
        auto found = pairs(list, file, before ? "DELAYS" : "STOPS");
        if (!found) return found.error();
        for (const auto& [beat, seconds] : *found)
            if (seconds > 0 && seconds < 1e5) clock.tempo.add_pause(beat, seconds, before);
    }
    auto warps = pairs(timing.warps, file, "WARPS");
    if (!warps) return warps.error();
    for (const auto& warp : *warps)
        if (warp.second > 0) clock.warps.push_back(warp);
    // Every note looks at every warp: a file with thousands of them is no song.
    if (clock.warps.size() > 1000) return platform::make_error(file, "more than 1000 #WARPS");
    if (!trim(timing.offset).empty()) {
        auto offset = parse_double(timing.offset);
        if (!offset || std::abs(*offset) > 1e5)
            return platform::make_error(file, "#OFFSET \"" + std::string(trim(timing.offset)) +
                                                  "\" is not a number of seconds");
        clock.offset = *offset;
    }
    return clock;
}

// Beginner 0 ... Challenge 4; Edit and unknown names are left out.
std::optional<int> level_of(const std::string& difficulty) {
    const std::string d = lower(trim(difficulty));
    if (d == "beginner") return 0;
    if (d == "easy" || d == "basic" || d == "light") return 1;
    if (d == "medium" || d == "another" || d == "trick" || d == "standard") return 2;
    if (d == "hard" || d == "ssr" || d == "maniac" || d == "heavy") return 3;
    if (d == "challenge" || d == "smaniac" || d == "expert" || d == "oni") return 4;
    return std::nullopt;
}

// Commas part the measures, and the rows of a measure share its four beats evenly: in measure 2
// (counted from 0) with 8 rows, row 3 is at beat 8 + 4 * 3 / 8 = 9.5.
platform::Result<HumanTrack> read_notes(const Chart& chart, const Clock& clock, int lanes,
                                        const std::string& file) {
    HumanTrack track;
    track.name = std::string(trim(chart.difficulty));
    track.lanes = lanes;
    // The open hold of each lane, -1 for none. It is an index because push_back can move the notes
    // and would leave a pointer dangling.
    std::vector<int> holdHead(static_cast<std::size_t>(lanes), -1); // index into notes
    int measure = 0;
    for (std::string_view block : split(chart.notes, ',')) {
        std::vector<std::string_view> rows;
        for (std::string_view line : split_lines(block)) {
            line = trim(line);
            // Blank lines must go before the rows are counted, as the count sets the spacing.
            if (!line.empty()) rows.push_back(line);
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const double beat =
                measure * 4.0 + 4.0 * static_cast<double>(r) / static_cast<double>(rows.size());
            const bool warped = clock.warped(beat);
            const double time = clock.seconds(beat);
            for (int lane = 0; lane < lanes && lane < static_cast<int>(rows[r].size()); ++lane) {
                const char c = rows[r][static_cast<std::size_t>(lane)];
                int& head = holdHead[static_cast<std::size_t>(lane)];
                if (c == '3') {
                    // A 3 closes the lane's open hold by moving its end; one without an open hold
                    // does nothing. A hold that is not closed keeps its end equal to its time,
                    // like a tap.
                    if (head >= 0) track.notes[static_cast<std::size_t>(head)].end = time;
                    head = -1;
                    continue;
                }
                // Mines, lifts, fakes and keysounds are not notes.
                if ((c != '1' && c != '2' && c != '4') || warped) continue;
                track.notes.push_back({time, time, lane});
                head = c == '1' ? -1 : static_cast<int>(track.notes.size() - 1);
            }
        }
        // A measure without rows still counts, so the ones after it keep their place.
        ++measure;
        if (measure > 100000)
            return platform::make_error(file, track.name + ": more than 100000 measures");
    }
    // This waits until all rows are read because holdHead stores positions. Being stable, the sort
    // keeps the notes of one row in lane order.
    std::stable_sort(track.notes.begin(), track.notes.end(),
                     [](const HumanNote& a, const HumanNote& b) { return a.time < b.time; });
    return track;
}

} // namespace

platform::Result<HumanSong> read_simfile(std::string_view text, const std::string& file,
                                         SimfileKind kind) {
    std::string storage;
    const std::string utf8 = to_utf8(text);
    const std::vector<Tag> tags = read_tags(utf8, storage);

    HumanSong song;
    Timing songTiming;
    std::vector<Chart> charts;
    bool inChart = false; // .ssc: tags after #NOTEDATA belong to that chart
    for (const Tag& tag : tags) {
        const std::string value(trim(tag.value));
        if (kind == SimfileKind::Ssc && tag.name == "NOTEDATA") {
            charts.emplace_back();
            inChart = true;
            continue;
        }
        // Timing tags go to the song until the first NOTEDATA and to the newest chart after it.
        // The reference is taken anew for each tag, as adding a chart can move the others.
        Timing& timing = inChart ? charts.back().timing : songTiming;
        if (tag.name == "TITLE" && !inChart)
            song.title = value;
        else if (tag.name == "ARTIST" && !inChart)
            song.artist = value;
        else if (tag.name == "CREDIT" && !inChart)
            song.charter = value;
        else if (tag.name == "MUSIC" && !inChart)
            song.audio = {value};
        else if (tag.name == "BPMS")
            timing.bpms = tag.value;
        else if (tag.name == "STOPS" || tag.name == "FREEZES")
            timing.stops = tag.value;
        else if (tag.name == "DELAYS")
            timing.delays = tag.value;
        else if (tag.name == "WARPS")
            timing.warps = tag.value;
        else if (tag.name == "OFFSET")
            timing.offset = tag.value;
        else if (inChart && tag.name == "STEPSTYPE")
            charts.back().stepsType = value;
        else if (inChart && tag.name == "DIFFICULTY")
            charts.back().difficulty = value;
        else if (inChart && (tag.name == "NOTES" || tag.name == "NOTES2"))
            charts.back().notes = tag.value;
        else if (kind == SimfileKind::Sm && tag.name == "NOTES") {
            // type:author:difficulty:meter:radar:data
            auto fields = split(tag.value, ':');
            if (fields.size() < 6)
                return platform::make_error(file, "a #NOTES with " + std::to_string(fields.size()) +
                                                      " fields instead of 6");
            Chart chart;
            chart.stepsType = std::string(trim(fields[0]));
            chart.difficulty = std::string(trim(fields[2]));
            chart.notes = fields[5];
            charts.push_back(std::move(chart));
        }
    }
    if (charts.empty()) return platform::make_error(file, "no charts (#NOTES)");

    // One steps type: dance-single where there is one, else the first in the file.
    std::string type = charts.front().stepsType;
    // The chart's own spelling is kept because charts are compared with type exactly from here on.
    for (const Chart& chart : charts)
        if (iequals(chart.stepsType, "dance-single")) type = chart.stepsType;

    // An error here is not returned yet: an .ssc may have timing only in its charts, and the
    // song's clock matters just for a chart without its own.
    auto songClock = make_clock(songTiming, file);
    std::vector<HumanTrack> tracks;
    bool hasEasy = false;
    for (const Chart& chart : charts)
        if (chart.stepsType == type && level_of(chart.difficulty) == 1) hasEasy = true;
    for (const Chart& chart : charts) {
        if (chart.stepsType != type) continue;
        auto level = level_of(chart.difficulty);
        if (!level) {
            song.remarks.push_back("the " + chart.difficulty + " chart is left out");
            continue;
        }
        if (*level == 0 && hasEasy) {
            song.remarks.push_back("Beginner is left out: Easy takes its place");
            continue;
        }
        const bool ownTiming = !chart.timing.bpms.empty() || !chart.timing.offset.empty() ||
                               !chart.timing.stops.empty();
        platform::Result<Clock> clock = songClock;
        if (ownTiming) {
            // Tempo and offset are taken from the song where the chart lacks them; stops, delays
            // and warps are not, so the chart's own are the whole list.
            Timing timing = chart.timing;
            if (timing.bpms.empty()) timing.bpms = songTiming.bpms;
            if (trim(timing.offset).empty()) timing.offset = songTiming.offset;
            clock = make_clock(timing, file);
        }
        if (!clock) return clock.error();
        if (song.bpm == 0) song.bpm = clock->bpm;
        auto track = read_notes(chart, *clock, lanes_of(type, chart.notes), file);
        if (!track) return track.error();
        // Indexed by level_of's 0 to 4: hard gives 3, so Difficulty::Hard and rank 3. Levels 0 and
        // 1 share Easy, but a Beginner only comes here when no Easy was found.
        static constexpr Difficulty kByLevel[] = {Difficulty::Easy, Difficulty::Easy,
                                                  Difficulty::Normal, Difficulty::Hard,
                                                  Difficulty::Crazy};
        track->named = kByLevel[*level];
        track->rank = *level;
        // A chart without notes is dropped without a remark; only when no track is left is the
        // file refused.
        if (!track->notes.empty()) tracks.push_back(std::move(*track));
    }
    if (tracks.empty()) return platform::make_error(file, "no notes in any chart of " + type);
    song.tracks = std::move(tracks);
    return song;
}

} // namespace tapline::song_import
