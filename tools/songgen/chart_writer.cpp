/*
 * Picks the moments of an arrangement that a player is to hit and writes them out as JSON, one
 * track per listed difficulty. The music is first reduced to candidates, at most one per step and
 * in time order, which the tracks share. Each track has its own writer that walks this list, drops
 * what is off its grid, too close to the last note or covered by a hold, and chooses a tap, slide
 * or hold for the rest. In a tutorial song the first track's writer makes an opening pass before
 * that walk, and its fields carry the position over.
 */
#include "tools/songgen/chart_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>

namespace tapline::songgen {

namespace {

// A moment of the music a note may be put on.
struct Candidate {
    int step = 0;
    int lead_length = 0; // 0 when not a lead note
    int pitch = 0;
    bool accent = false;
    int section_bar = 0;       // where the candidate's section starts, which names it
    bool phrase_start = false; // the first lead note of a two-bar phrase
    SectionKind section = SectionKind::Verse;
    bool hat = false;
    bool backbeat = false; // a snare or clap
    int rank = 0;          // lead 3, kick or snare 2, bar line or hat 1: which wins a shared step
};

// Kicks stands for kicks that fall on a beat, not every kick; takes_drum draws the line.
enum class DrumNotes { None, Kicks, All, AllWithHats };
enum class BothSlides { Never, FirstChorus, Choruses, ChorusesAndBridges };

struct Level {
    int unit;            // steps between usable places
    // Measured in seconds and not in steps, so a fast song does not ask for quicker hands than a
    // slow one.
    double min_gap;      // seconds from one note (or a hold's end) to the next
    int hold_steps;      // shortest lead note that becomes a hold
    double hold_seconds; // shortest hold
    DrumNotes drums;
    double phrase_slide; // chance that a phrase's first note is a slide
    BothSlides both;
    bool doubles; // two taps together on the snare that closes a chorus phrase
};

// Easy uses beats at least 0.9 s apart: at 120 bpm a beat lasts 0.5 s, so at most every second
// beat gets a note.
Level level_of(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::Easy:
        return {4, 0.9, 6, 0.5, DrumNotes::None, 0.0, BothSlides::Never, false};
    case Difficulty::Normal:
        return {2, 0.4, 6, 0.5, DrumNotes::Kicks, 0.0, BothSlides::FirstChorus, false};
    case Difficulty::Hard:
        return {2, 0.18, 4, 0.4, DrumNotes::All, 0.35, BothSlides::Choruses, false};
    case Difficulty::Crazy:
        return {1, 0.1, 4, 0.35, DrumNotes::AllWithHats, 0.6, BothSlides::ChorusesAndBridges, true};
    }
    return level_of(Difficulty::Easy);
}

std::vector<Candidate> candidates_of(const Arrangement& arrangement) {
    std::map<int, Candidate> by_step;
    // A higher rank replaces the whole candidate, so a lead note on a kick's step is treated
    // purely as a lead note. On equal rank the first one offered stays, which makes the order of
    // the drum hits count.
    auto offer = [&](const Candidate& c) {
        auto [at, fresh] = by_step.try_emplace(c.step, c);
        if (!fresh && c.rank > at->second.rank) at->second = c;
    };
    const int bar_steps = arrangement.grid.steps_per_bar();
    // Gives bars without drums or lead a place to play. write takes a plain bar line on every
    // level, without asking takes_drum; a kick on the same step outranks it, and the step is then
    // judged as a drum.
    for (int bar = 0; bar < arrangement.bars(); ++bar) {
        Candidate c;
        c.step = bar * bar_steps;
        c.section = arrangement.section_at(c.step).kind;
        c.section_bar = arrangement.section_at(c.step).first_bar;
        c.rank = 1;
        offer(c);
    }
    for (const DrumHit& hit : arrangement.drums) {
        Candidate c;
        c.step = hit.step;
        c.section = arrangement.section_at(c.step).kind;
        c.section_bar = arrangement.section_at(c.step).first_bar;
        if (hit.drum == Drum::ClosedHat || hit.drum == Drum::OpenHat) {
            c.hat = true;
            c.rank = 1;
        } else if (hit.drum == Drum::Kick || hit.drum == Drum::Snare || hit.drum == Drum::Clap) {
            if (hit.velocity < 0.6f) continue; // fills' ghost notes stay unplayed
            c.rank = 2;
            c.backbeat = hit.drum != Drum::Kick;
        } else {
            continue;
        }
        offer(c);
    }
    const Section* section = nullptr;
    int phrase = -1;
    for (const Note& note : arrangement.lead) {
        const Section& here = arrangement.section_at(note.step);
        // Counted from the section's own first bar, so in a section starting at bar 9, bars 9 and
        // 10 are phrase 0.
        const int here_phrase = (note.step / bar_steps - here.first_bar) / 2;
        Candidate c;
        c.step = note.step;
        c.lead_length = note.length;
        c.pitch = note.pitch;
        c.accent = note.accent;
        c.section = here.kind;
        c.section_bar = here.first_bar;
        // Comparing addresses tells apart two sections of the same kind. It works because
        // section_at returns references into the arrangement, which does not change during the
        // loop.
        c.phrase_start = &here != section || here_phrase != phrase;
        c.rank = 3;
        section = &here;
        phrase = here_phrase;
        offer(c);
    }
    std::vector<Candidate> list;
    for (auto& [_, c] : by_step)
        list.push_back(c);
    return list;
}

class TrackWriter {
public:
    // Adding the difficulty gives each level its own random sequence from the same song seed. The
    // grid is kept by reference, so the arrangement must outlive the writer.
    TrackWriter(const Arrangement& arrangement, Difficulty difficulty, std::uint32_t seed)
        : m_grid(arrangement.grid), m_level(level_of(difficulty)),
          m_rng(seed * 7919ull + static_cast<std::uint64_t>(difficulty)), m_difficulty(difficulty) {
        // On a swung grid this raises Crazy from every step to every second one.
        m_level.unit = std::max(m_level.unit, m_grid.chart_unit());
    }

    // The first note of every kind, one after another, a bar or more apart: a new player
    // meets each note tutorial on its own.
    void open_with_every_kind(const std::vector<Candidate>& candidates) {
        // The queue fixes the order in which kinds appear. A hold waits for a lead note long
        // enough to carry it, and if the song runs out first, the kinds still queued are left out.
        std::deque<std::string_view> kinds = {note_label::Touch, note_label::TouchLong,
                                              note_label::SlideLeft, note_label::SlideRight,
                                              note_label::SlideBoth};
        const int bar = m_grid.steps_per_bar();
        for (const Candidate& c : candidates) {
            if (kinds.empty()) break;
            if (c.lead_length == 0 || c.step < m_free_from || c.step % m_level.unit != 0) continue;
            if (kinds.front() == note_label::TouchLong) {
                if (!add_hold(c)) continue;
            } else {
                add(kinds.front(), c.step);
            }
            kinds.pop_front();
            m_free_from = std::max(c.step + bar, c.step + c.lead_length);
            // Set back by the gap, so a note right at m_free_from passes the gap test in write.
            m_last_time = m_grid.time_of(m_free_from) - m_level.min_gap;
        }
    }

    void write(const std::vector<Candidate>& candidates) {
        bool chorus_seen = false;
        int section_bar = -1;
        for (const Candidate& c : candidates) {
            if (c.step < m_free_from || c.step % m_level.unit != 0) continue;
            if ((c.rank == 2 || c.hat) && !takes_drum(c)) continue;
            const double t = m_grid.time_of(c.step);
            // The tolerance absorbs rounding in the times. At 150 bpm a step lasts 0.1 s, exactly
            // Crazy's gap, and without it some sixteenths could be lost.
            if (t - m_last_time < m_level.min_gap - 1e-9) continue;

            // The track's first lead note in a section opens it, even when the section's own
            // first note was passed over (it may have come during a hold).
            const bool opening = c.section_bar != section_bar && c.lead_length > 0;
            if (opening) section_bar = c.section_bar;
            // The order of the branches is the priority: a long accented note becomes a slide, and
            // a hold is tried only once both kinds of slide have declined.
            if (opening && both_here(c, chorus_seen)) {
                add(note_label::SlideBoth, c.step);
            } else if (c.lead_length > 0 && slide_here(c, opening)) {
                add(slide_direction(c), c.step);
            } else if (c.lead_length > 0 && add_hold(c)) {
                // a hold
            } else {
                add(note_label::Touch, c.step);
                // Added directly on the same step, since the gap test would turn away a second
                // note there.
                if (m_level.doubles && closes_chorus_phrase(c)) add(note_label::Touch, c.step);
            }
            // Set after both_here has used the old value, and only when the chorus's opening lead
            // note was really placed.
            if (opening && c.section == SectionKind::Chorus) chorus_seen = true;
            if (c.lead_length > 0) m_last_pitch = c.pitch;
        }
    }

    // Moves the notes out, so the writer is finished after this call; it can be called only on an
    // expiring writer.
    ChartTrack take() && { return {m_difficulty, std::move(m_notes)}; }

private:
    bool takes_drum(const Candidate& c) const {
        switch (m_level.drums) {
        case DrumNotes::None:
            return false;
        case DrumNotes::Kicks:
            return c.rank == 2 && !c.backbeat && c.step % m_grid.steps_per_beat == 0;
        case DrumNotes::All:
            return c.rank == 2;
        case DrumNotes::AllWithHats:
            return true;
        }
        return false;
    }

    // The snare on the last beat of a chorus phrase.
    bool closes_chorus_phrase(const Candidate& c) const {
        // Phrases are 32 steps counted from the start of the song, so the match is step 28 of
        // each: the fourth beat of its second bar.
        const int phrase = 2 * m_grid.steps_per_bar();
        return c.rank == 2 && c.backbeat && c.section == SectionKind::Chorus &&
               c.step % phrase == phrase - m_grid.steps_per_beat;
    }

    bool both_here(const Candidate& c, bool chorus_seen) const {
        switch (m_level.both) {
        case BothSlides::Never:
            return false;
        case BothSlides::FirstChorus:
            return c.section == SectionKind::Chorus && !chorus_seen;
        case BothSlides::Choruses:
            return c.section == SectionKind::Chorus;
        case BothSlides::ChorusesAndBridges:
            return c.section == SectionKind::Chorus || c.section == SectionKind::Bridge;
        }
        return false;
    }

    // Easy ignores accents and slides only where a section opens. On the other levels an accent
    // slides at once, and a random number is drawn only for phrase starts without one.
    bool slide_here(const Candidate& c, bool opening) {
        if (m_difficulty == Difficulty::Easy) return opening && c.section != SectionKind::Outro;
        if (c.accent) return true;
        return c.phrase_start && m_rng.chance(m_level.phrase_slide);
    }

    // The slide follows the tune: up to the right, down to the left, level by turns.
    std::string_view slide_direction(const Candidate& c) {
        // A pitch of 0 means that no lead note has been placed by write yet. The first level slide
        // goes right and later ones alternate.
        if (m_last_pitch == 0 || c.pitch == m_last_pitch) {
            m_alternate = !m_alternate;
            return m_alternate ? note_label::SlideRight : note_label::SlideLeft;
        }
        return c.pitch > m_last_pitch ? note_label::SlideRight : note_label::SlideLeft;
    }

    // A hold lets go a little before its lead note ends, so the next note has room.
    static constexpr double kRelease = 0.15;
    // Returns false with nothing changed, so the caller can try something else. At 120 bpm a step
    // lasts 0.125 s and the release of 0.15 s rounds up to 2 steps: a lead note of 8 steps is held
    // for 6, or 0.75 s, while one of 4 leaves 0.25 s, too short for Hard's 0.4.
    bool add_hold(const Candidate& c) {
        if (c.lead_length < m_level.hold_steps) return false;
        const int unit = m_grid.chart_unit();
        const int release = std::max(
            unit,
            round_up(static_cast<int>(std::ceil(kRelease / m_grid.step_seconds() - 1e-9)), unit));
        // Cut to whole chart units, so on a swung grid the hold also ends on a step that swing
        // leaves in place.
        const int held = (c.lead_length - release) / unit * unit;
        if (held <= 0) return false;
        const int end = c.step + held;
        if (m_grid.time_of(end) - m_grid.time_of(c.step) < m_level.hold_seconds - 1e-9)
            return false;
        add(note_label::TouchLong, c.step, end);
        // Blocks the whole lead note, release included, so drums sounding under it get no chart
        // notes.
        m_free_from = c.step + c.lead_length;
        m_last_time = std::max(m_last_time, m_grid.time_of(end));
        return true;
    }

    static int round_up(int steps, int unit) { return (steps + unit - 1) / unit * unit; }

    // Checks nothing itself; the callers do the filtering. Without an end step the note ends where
    // it starts. m_last_time takes the unrounded time, so rounding to milliseconds stays out of
    // the gap test.
    void add(std::string_view name, int step, int end_step = -1) {
        ChartNote note;
        note.name = name;
        note.step = step;
        note.end_step = end_step < 0 ? step : end_step;
        note.time = round_to_ms(m_grid.time_of(step));
        if (name == note_label::TouchLong)
            note.duration = round_to_ms(m_grid.time_of(note.end_step) - m_grid.time_of(step));
        m_notes.push_back(note);
        m_last_time = std::max(m_last_time, m_grid.time_of(note.end_step));
    }

    const BeatGrid& m_grid;
    Level m_level;
    Rng m_rng;
    Difficulty m_difficulty;
    std::vector<ChartNote> m_notes;
    // Far enough back for the first note to pass the gap test.
    double m_last_time = -1e9;
    int m_free_from = 0;
    int m_last_pitch = 0;
    bool m_alternate = false;
};

// to_chars gives the shortest text that reads back as the same double and writes a point whatever
// the locale, as JSON needs.
std::string number_text(double value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

} // namespace

// A step of 0.1875 s, as at 80 bpm, becomes 0.188; halves round away from zero.
double round_to_ms(double seconds) {
    return std::round(seconds * 1000) / 1000;
}

GeneratedChart write_chart(const SongDescription& song, const Arrangement& arrangement) {
    GeneratedChart chart;
    chart.bpm = song.bpm;
    chart.title = song.title;
    const std::vector<Candidate> candidates = candidates_of(arrangement);
    for (std::size_t i = 0; i < song.tracks.size(); ++i) {
        // A fresh writer for each track, so no gap, hold or pitch carries over from one difficulty
        // to the next.
        TrackWriter writer(arrangement, song.tracks[i], song.seed);
        if (i == 0 && song.tutorial) writer.open_with_every_kind(candidates);
        writer.write(candidates);
        chart.tracks.push_back(std::move(writer).take());
    }
    return chart;
}

std::string chart_json(const GeneratedChart& chart) {
    // The title goes through the JSON library for its quotes and escapes, and dump throws if the
    // text is not valid UTF-8. The rest is put together by hand from numbers and names.
    std::string out = "{\n \"header\": {\"BPM\": " + std::to_string(chart.bpm) +
                      ", \"name\": " + nlohmann::json(chart.title).dump() + "},\n \"tracks\": [";
    for (std::size_t t = 0; t < chart.tracks.size(); ++t) {
        const ChartTrack& track = chart.tracks[t];
        out += t == 0 ? "\n" : ",\n";
        out += "  {\"mode\": \"" + std::string(mode_name(track.difficulty)) + "\", \"notes\": [";
        for (std::size_t n = 0; n < track.notes.size(); ++n) {
            const ChartNote& note = track.notes[n];
            // The comma goes before each note but the first, so none is left hanging after the
            // last.
            out += n == 0 ? "\n" : ",\n";
            out += "   {\"name\": \"" + std::string(note.name) +
                   "\", \"time\": " + number_text(note.time);
            if (note.name == note_label::TouchLong)
                out += ", \"duration\": " + number_text(note.duration);
            out += "}";
        }
        out += "\n  ]}";
    }
    out += "\n ]\n}\n";
    return out;
}

} // namespace tapline::songgen
