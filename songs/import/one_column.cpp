/*
 * Reduces each difficulty of a human chart to a single line of taps, holds and gestures, and
 * writes the result as JSON text. to_one_column picks up to four tracks, finds the lead that
 * brings early notes up to zero, and passes each track to convert_track. That one merges notes
 * into groups with chords() and then decides every group from its neighbours' times and lanes. The
 * notes of a track must already be in time order, since nothing here sorts them.
 */
#include "songs/import/one_column.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

namespace tapline::song_import {
namespace {

struct Group {
    double time = 0;
    double end = 0;
    std::set<int> lanes;
    // The mean of the distinct lanes, so a doubled note in one lane does not pull it aside.
    // chords() puts a lane in every group, which keeps the divisor above zero.
    double centre() const {
        double sum = 0;
        for (int lane : lanes)
            sum += lane;
        return sum / static_cast<double>(lanes.size());
    }
};

std::vector<Group> chords(const std::vector<HumanNote>& notes, double window) {
    std::vector<Group> groups;
    for (const HumanNote& note : notes) {
        // The window is measured from the group's first note, not its latest, so a run of close
        // notes cannot grow into one endless chord. With 0.001, notes at 0, 0.0006 and 0.0012 make
        // two groups.
        if (groups.empty() || note.time - groups.back().time >= window) {
            groups.push_back({note.time, note.end, {note.lane}});
            continue;
        }
        groups.back().end = std::max(groups.back().end, note.end);
        groups.back().lanes.insert(note.lane);
    }
    return groups;
}

struct Converted {
    SongNoteTrack track;
    TrackCounts counts;
};

Converted convert_track(const HumanTrack& human, double lead, const OneColumnRules& rules) {
    const std::vector<Group> groups = chords(human.notes, rules.chordWindow);
    Converted out;
    // Half the neck or more is far: on five frets a move or a chord over two lanes.
    const double far = std::max(2.0, 0.5 * (human.lanes - 1));
    // On four lanes or fewer, any chord of two lanes is wide enough for a spread.
    const bool narrow = human.lanes <= 4;
    // Minus infinity lets the very first note pass the checks for room and for the gap between
    // gestures.
    double lastGesture = -std::numeric_limits<double>::infinity();
    double previousEnd = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& group = groups[i];
        const double next =
            i + 1 < groups.size() ? groups[i + 1].time : std::numeric_limits<double>::infinity();
        SongNote note;
        note.name = std::string(note_label::Touch);
        note.time = static_cast<float>(group.time + lead);
        // A sustain from 1.0 to 2.0 with the next note at 1.5 is cut at 1.375 and stays a hold of
        // 0.375 s. With the next note at 1.3 only 0.175 s would remain, below minHold, so it
        // becomes a tap.
        const double holdEnd = std::min(group.end, next - rules.holdGap);
        double end = group.time;
        if (holdEnd - group.time >= rules.minHold) {
            note.name = std::string(note_label::TouchLong);
            note.duration = static_cast<float>(holdEnd - group.time);
            end = holdEnd;
            ++out.counts.holds;
        } else {
            // Room before is counted from the end of the previous hold. By the default rules, a
            // hold cut short by the next note leaves 0.125 s, less than gestureRoom, so that next
            // note stays a plain tap.
            const bool room = group.time - previousEnd >= rules.gestureRoom &&
                              next - group.time >= rules.gestureRoom &&
                              group.time - lastGesture >= rules.gestureGap;
            const int width = static_cast<int>(group.lanes.size());
            // Movement of the chord's middle: from lanes 0 and 1 to lane 3 it is 3 - 0.5 = 2.5, a
            // slide to the right on five lanes. The first group has nothing to move from.
            const double move = i > 0 ? group.centre() - groups[i - 1].centre() : 0.0;
            const int span = *group.lanes.rbegin() - *group.lanes.begin();
            if (room && (width >= 3 || (narrow && width >= 2) || (width == 2 && span >= far))) {
                note.name = std::string(note_label::SlideBoth);
                ++out.counts.spreads;
                lastGesture = group.time;
            } else if (room && human.lanes >= 3 && std::abs(move) >= far) {
                note.name = std::string(move < 0 ? note_label::SlideLeft : note_label::SlideRight);
                ++out.counts.slides;
                lastGesture = group.time;
            }
        }
        previousEnd = end;
        out.track.notes.push_back(std::move(note));
    }
    out.counts.notes = static_cast<int>(out.track.notes.size());
    return out;
}

// Four decimals without trailing zeros: 1.5000 becomes 1.5, 2.0000 becomes 2, and a tiny negative
// value becomes 0 instead of -0.
std::string number_text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

} // namespace

platform::Result<OneColumnChart> to_one_column(const HumanSong& song, const OneColumnRules& rules) {
    std::vector<const HumanTrack*> tracks;
    for (const HumanTrack& track : song.tracks)
        if (!track.notes.empty()) tracks.push_back(&track);
    if (tracks.empty()) return platform::Error{"no notes in any difficulty"};
    // Stable, so tracks of equal rank keep the song's order, which decides the one kept when two
    // share a difficulty. The easiest ends up in front, where the loop below drops tracks.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const HumanTrack* a, const HumanTrack* b) { return a->rank < b->rank; });

    OneColumnChart out;
    // Two charts for one difficulty: the first one is kept.
    std::vector<const HumanTrack*> distinct;
    for (const HumanTrack* track : tracks) {
        const bool taken = track->named && std::any_of(distinct.begin(), distinct.end(),
                                                       [&](const HumanTrack* kept) {
                                                           return kept->named == track->named;
                                                       });
        if (taken)
            out.remarks.push_back("a second " + track->name + " chart is left out");
        else
            distinct.push_back(track);
    }
    // Four difficulties at most: the hardest ones.
    while (distinct.size() > 4) {
        out.remarks.push_back("the " + distinct.front()->name + " chart is left out");
        distinct.erase(distinct.begin());
    }
    // One unnamed track is enough to assign all levels by position instead; mixing both ways could
    // give two tracks the same level.
    const bool allNamed = std::all_of(distinct.begin(), distinct.end(),
                                      [](const HumanTrack* t) { return t->named.has_value(); });

    double first = 0, last = 0;
    for (const HumanTrack* track : distinct)
        for (const HumanNote& note : track->notes) {
            first = std::min(first, note.time);
            last = std::max({last, note.time, note.end});
        }
    // Rounded up to a whole millisecond so that no note stays below zero: a first note at -0.0123
    // gives a lead of 0.013.
    if (first < 0) out.lead = std::ceil(-first * 1000) / 1000;
    if (last + out.lead > kMaxNoteSeconds)
        return platform::Error{"a note at " + number_text(last) +
                               " s, beyond what the board can place"};
    out.lastNoteEnd = last + out.lead;

    out.chart.header.name = song.title;
    out.chart.header.BPM =
        static_cast<std::int32_t>(std::clamp(std::lround(song.bpm), 0L, 100000L));
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        Converted converted = convert_track(*distinct[i], out.lead, rules);
        const Difficulty difficulty = allNamed ? *distinct[i]->named : static_cast<Difficulty>(i);
        converted.track.mode = std::string(difficulty_name(difficulty));
        converted.counts.mode = converted.track.mode;
        out.chart.tracks.push_back(std::move(converted.track));
        out.counts.push_back(converted.counts);
    }
    return out;
}

std::string chart_text(const SongNoteData& chart) {
    // The title goes through the JSON library for its escapes, and invalid UTF-8 is replaced where
    // dump() would otherwise throw. Modes and note names are written as they are, so they must
    // need no escaping.
    std::string out = "{\n \"header\": {\"BPM\": " + std::to_string(chart.header.BPM) +
                      ", \"name\": " +
                      nlohmann::json(chart.header.name)
                          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                      "},\n \"tracks\": [";
    for (std::size_t t = 0; t < chart.tracks.size(); ++t) {
        const SongNoteTrack& track = chart.tracks[t];
        out += t == 0 ? "\n" : ",\n";
        out += "  {\"mode\": \"" + track.mode + "\", \"notes\": [";
        for (std::size_t n = 0; n < track.notes.size(); ++n) {
            const SongNote& note = track.notes[n];
            out += n == 0 ? "\n" : ",\n";
            out += "   {\"name\": \"" + note.name + "\", \"time\": " + number_text(note.time);
            if (note.duration > 0) out += ", \"duration\": " + number_text(note.duration);
            out += "}";
        }
        out += "\n  ]}";
    }
    out += "\n ]\n}\n";
    return out;
}

} // namespace tapline::song_import
