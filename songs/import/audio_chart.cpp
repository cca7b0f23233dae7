#include "songs/import/audio_chart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tapline::song_import {

namespace {

// Phrases of four 4/4 bars: their last beat is where a phrase's accent lands.
constexpr double kBeatsPerPhrase = 16;
// A note placed this near a grid point is put on it; farther, it is no note of this grid.
constexpr double kSnapShareOfDivision = 0.35;
constexpr double kMaxSnap = 0.05;
// Nothing before the music has really started.
constexpr double kFirstNote = 1.0;
// Gestures need free time around them, and do not follow each other closely.
constexpr double kGestureRoom = 0.2;
constexpr double kGestureGap = 1.0;
constexpr double kHoldGap = 0.125; // a hold lets go this long before the next note
constexpr float kSustainDropDb = 8;
constexpr double kMaxHoldShare = 0.15;
// What a place in the beat adds to a point's change (at most 1) when notes are chosen.
constexpr float kOnBeat = 0.9f, kOnHalf = 0.6f;
// A point of the grid takes the strongest change this many hops around it (the grid and the
// hops do not line up exactly), and none below this share of the song's loud changes.
constexpr long long kNoveltyReachHops = 1;
constexpr float kMinNovelty = 0.1f;

struct Candidate {
    double time = 0;
    double beat = 0;    // the grid point, in beats
    float strength = 0; // for choosing the notes: the change, at most 1, and the place's weight
    float accent = 0;   // for choosing the gestures: the change as it is
    float loudness = 0;
};

float loudness_at(const AudioFeatures& f, double time) {
    if (f.loudness.empty() || f.hopSeconds <= 0) return -120;
    const auto i = static_cast<std::size_t>(std::max(0.0, time / f.hopSeconds));
    return f.loudness[std::min(i, f.loudness.size() - 1)];
}

// How long the sound after `time` holds its level, up to `limit`.
double sustain(const AudioFeatures& f, double time, double limit, float level) {
    const double step = f.hopSeconds;
    double t = time + 0.06;
    while (t < limit && loudness_at(f, t) > level - kSustainDropDb)
        t += step;
    return t - time;
}

// The music's note rate: the points of the finest grid that an onset lands near, a second.
double music_rate(const AudioFeatures& f, const BeatGrid& grid, int division, float silence) {
    std::set<long long> points; // in 1/division beats
    for (const Onset& o : f.onsets) {
        if (o.time < kFirstNote || o.loudness < silence) continue;
        const double beat = grid.nearest(o.time, division);
        const double width = grid.period() / division;
        if (std::fabs(grid.time_of(beat) - o.time) <=
            std::min(kMaxSnap, kSnapShareOfDivision * width))
            points.insert(std::llround(beat * division));
    }
    return f.seconds > 0 ? double(points.size()) / f.seconds : 0;
}

// Every point of the grid where the music sounds, ranked by how much the sound changes there.
// A person charts on the grid, so its points are weighed directly rather than only those where
// aubio's peak picking found an onset: that misses notes in dense playing and keeps drum hits
// between them.
std::vector<Candidate> grid_candidates(const AudioFeatures& f, const BeatGrid& grid, int division,
                                       float silence) {
    std::vector<Candidate> out;
    if (grid.empty() || f.novelty.empty() || f.hopSeconds <= 0) return out;
    std::vector<float> sorted(f.novelty);
    std::sort(sorted.begin(), sorted.end());
    const float high = std::max(1e-6f, sorted[sorted.size() * 95 / 100]);
    const auto hops = static_cast<long long>(f.novelty.size());
    for (long long key = std::llround(grid.nearest(kFirstNote, division) * division);; ++key) {
        const double beat = double(key) / division;
        const double t = grid.time_of(beat);
        if (t > f.seconds - kNoveltyReachHops * f.hopSeconds) break;
        const float level = loudness_at(f, t + 0.03);
        if (t < kFirstNote || level < silence) continue;
        // aubio's function peaks a hop after the sound starts.
        const long long centre = std::llround(t / f.hopSeconds) + 1;
        float peak = 0;
        for (long long i = std::max(0LL, centre - kNoveltyReachHops);
             i <= std::min(hops - 1, centre + kNoveltyReachHops); ++i)
            peak = std::max(peak, f.novelty[static_cast<std::size_t>(i)]);
        if (peak < kMinNovelty * high) continue; // the sound holds still: nothing starts here
        // A person charts the beat and its half before the quarters between: among points of
        // like change, those on stronger places of the beat are kept first.
        const long long inBeat = ((key % division) + division) % division;
        const float place = inBeat == 0 ? kOnBeat : (2 * inBeat == division ? kOnHalf : 0.0f);
        out.push_back(Candidate{t, beat, std::min(1.0f, peak / high) + place, peak / high, level});
    }
    return out;
}

// The strongest candidates, none nearer another than the gap, up to `count`; in time order.
std::vector<Candidate> keep_strongest(std::vector<Candidate> candidates, double gap,
                                      std::size_t count) {
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].strength > candidates[b].strength;
    });
    std::vector<double> taken; // kept sorted
    std::vector<Candidate> kept;
    for (std::size_t i : order) {
        if (kept.size() >= count) break;
        const double t = candidates[i].time;
        auto it = std::lower_bound(taken.begin(), taken.end(), t);
        if (it != taken.end() && *it - t < gap - 1e-6) continue;
        if (it != taken.begin() && t - *(it - 1) < gap - 1e-6) continue;
        taken.insert(it, t);
        kept.push_back(candidates[i]);
    }
    std::sort(kept.begin(), kept.end(),
              [](const Candidate& a, const Candidate& b) { return a.time < b.time; });
    return kept;
}

float quantile(std::vector<float> values, double q) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(q * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[at];
}

SongNoteTrack write_track(const AudioFeatures& f, const BeatGrid& grid,
                          const DifficultyStyle& style, double crazyRate, float silence) {
    SongNoteTrack track;
    track.mode = std::string(difficulty_name(style.difficulty));
    auto candidates = grid_candidates(f, grid, style.division, silence);
    const double rate = std::min(style.maxPerSecond, crazyRate * style.share);
    const auto count = static_cast<std::size_t>(std::max(1.0, rate * f.seconds));
    auto notes = keep_strongest(std::move(candidates), style.minGap, count);
    if (notes.empty()) {
        const double first = grid.empty() ? kFirstNote : grid.time_of(grid.nearest(kFirstNote, 1));
        track.notes.push_back(SongNote{std::string(note_label::Touch), float(first), 0});
        return track;
    }

    std::vector<float> strengths;
    for (const auto& n : notes)
        strengths.push_back(n.accent);
    const float spreadLevel = quantile(strengths, 0.97);
    const float accentLevel = quantile(strengths, 0.6);

    // Holds: the sustains, longest first, up to their share of the track.
    std::vector<double> holdFor(notes.size(), 0);
    {
        std::vector<std::pair<double, std::size_t>> sustains;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const double next = i + 1 < notes.size() ? notes[i + 1].time : f.seconds;
            // Another onset inside means the sound changes: not one held note.
            auto inside = std::upper_bound(f.onsets.begin(), f.onsets.end(), notes[i].time + 0.06,
                                           [](double t, const Onset& o) { return t < o.time; });
            const double changes = inside != f.onsets.end() ? inside->time : f.seconds;
            const double limit = std::min(next - kHoldGap, changes);
            const double held = sustain(f, notes[i].time, limit, notes[i].loudness);
            if (held >= style.minHold) sustains.push_back({held, i});
        }
        std::stable_sort(sustains.begin(), sustains.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        const auto most = static_cast<std::size_t>(kMaxHoldShare * double(notes.size()));
        for (std::size_t k = 0; k < sustains.size() && k < most; ++k) {
            const std::size_t i = sustains[k].second;
            // Ends on the grid's half beat before where the sound stops.
            const double endBeat =
                std::floor((grid.nearest(notes[i].time + sustains[k].first, 2)) * 2) / 2;
            double end = grid.time_of(endBeat);
            if (end - notes[i].time < style.minHold) end = notes[i].time + sustains[k].first;
            holdFor[i] = end - notes[i].time;
        }
    }

    // Gestures: the accent that ends each phrase slides, alternating sides; the strongest
    // accents spread on the harder tracks. Each needs room around it.
    std::vector<std::string_view> kind(notes.size(), note_label::Touch);
    bool left = true;
    double lastGesture = -1e9;
    std::map<long long, std::size_t> phraseEnd; // phrase -> its strongest note in the last beat
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double inPhrase = std::fmod(notes[i].beat, kBeatsPerPhrase);
        if (inPhrase < kBeatsPerPhrase - 1.0 - 1e-6 && inPhrase > 1e-6) continue;
        const long long phrase = std::llround(
            std::floor((notes[i].beat + 1e-6) / kBeatsPerPhrase - (inPhrase < 1e-6 ? 1 : 0)));
        auto [it, fresh] = phraseEnd.try_emplace(phrase, i);
        if (!fresh && notes[i].accent > notes[it->second].accent) it->second = i;
    }
    std::vector<bool> endsPhrase(notes.size(), false);
    for (auto& [phrase, i] : phraseEnd)
        endsPhrase[i] = true;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double before = i > 0 ? notes[i].time - (notes[i - 1].time + holdFor[i - 1]) : 1e9;
        const double after = i + 1 < notes.size() ? notes[i + 1].time - notes[i].time : 1e9;
        const bool room = before >= kGestureRoom && after >= kGestureRoom &&
                          notes[i].time - lastGesture >= kGestureGap && holdFor[i] == 0;
        if (!room) continue;
        const bool afterHold = i > 0 && holdFor[i - 1] > 0;
        if (style.spreads && notes[i].accent >= spreadLevel) {
            kind[i] = note_label::SlideBoth;
        } else if (endsPhrase[i] && notes[i].accent >= accentLevel &&
                   !(style.difficulty == Difficulty::Easy && afterHold)) {
            kind[i] = left ? note_label::SlideLeft : note_label::SlideRight;
            left = !left;
        } else {
            continue;
        }
        lastGesture = notes[i].time;
    }

    for (std::size_t i = 0; i < notes.size(); ++i) {
        SongNote note;
        note.time = static_cast<float>(notes[i].time);
        if (holdFor[i] > 0 && kind[i] == note_label::Touch) {
            note.name = std::string(note_label::TouchLong);
            note.duration = static_cast<float>(holdFor[i]);
        } else {
            note.name = std::string(kind[i]);
        }
        track.notes.push_back(std::move(note));
    }
    return track;
}

} // namespace

const std::vector<DifficultyStyle>& audio_chart_styles() {
    static const std::vector<DifficultyStyle> styles = {
        // The rates people chart loud, busy music at (the medians of four songs' human charts);
        // quieter music gets its share of what it plays.
        {Difficulty::Easy, 2, 0.30, 0.40, 1.6, false, 0.5},
        {Difficulty::Normal, 2, 0.20, 0.50, 2.9, false, 0.4},
        {Difficulty::Hard, 4, 0.13, 0.70, 4.0, true, 0.35},
        {Difficulty::Crazy, 4, 0.08, 1.00, 5.75, true, 0.3},
    };
    return styles;
}

SongNoteData write_audio_chart(const AudioFeatures& features, const BeatGrid& grid,
                               const std::string& title) {
    SongNoteData chart;
    chart.header.BPM = static_cast<std::int32_t>(std::lround(grid.bpm()));
    chart.header.name = title;
    // Silence: far below the music's own typical level.
    std::vector<float> levels(features.loudness.begin(), features.loudness.end());
    const float silence = std::max(-70.0f, quantile(levels, 0.5) - 30.0f);
    const auto& styles = audio_chart_styles();
    const double crazyRate = music_rate(features, grid, styles.back().division, silence);
    for (const DifficultyStyle& style : styles)
        chart.tracks.push_back(write_track(features, grid, style, crazyRate, silence));
    return chart;
}

std::vector<double> note_times(const SongNoteTrack& track) {
    std::vector<double> times;
    for (const SongNote& n : track.notes)
        if (times.empty() || n.time - times.back() > 0.001) times.push_back(n.time);
    return times;
}

double f_measure(const std::vector<double>& found, const std::vector<double>& reference,
                 double tolerance) {
    if (found.empty() || reference.empty()) return 0;
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < found.size(); ++i) {
        auto lo = std::lower_bound(reference.begin(), reference.end(), found[i] - tolerance);
        for (auto it = lo; it != reference.end() && *it <= found[i] + tolerance; ++it)
            pairs.emplace_back(std::fabs(*it - found[i]), i, std::size_t(it - reference.begin()));
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<bool> usedFound(found.size()), usedRef(reference.size());
    double matches = 0;
    for (auto& [distance, i, j] : pairs) {
        if (usedFound[i] || usedRef[j]) continue;
        usedFound[i] = usedRef[j] = true;
        matches += 1;
    }
    const double precision = matches / double(found.size());
    const double recall = matches / double(reference.size());
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

} // namespace tapline::song_import
