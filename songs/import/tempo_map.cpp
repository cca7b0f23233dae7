#include "songs/import/tempo_map.h"

#include <algorithm>

namespace tapline::song_import {

void TempoMap::set_tempo(double beat, double secondsPerBeat) {
    m_tempos.push_back({beat, secondsPerBeat, 0});
    m_prepared = false;
}

void TempoMap::add_pause(double beat, double seconds, bool beforeNotesOnBeat) {
    m_pauses.push_back({beat, seconds, beforeNotesOnBeat, 0});
    m_prepared = false;
}

// Sorts once, after which every look-up is a binary search (files may hold many thousands of
// tempo changes and stops).
void TempoMap::prepare() const {
    if (m_prepared) return;
    std::stable_sort(m_tempos.begin(), m_tempos.end(),
                     [](const Tempo& a, const Tempo& b) { return a.beat < b.beat; });
    // The last change given at a beat wins.
    std::vector<Tempo> kept;
    for (const Tempo& tempo : m_tempos) {
        if (!kept.empty() && kept.back().beat == tempo.beat)
            kept.back() = tempo;
        else
            kept.push_back(tempo);
    }
    m_tempos = std::move(kept);
    double at = 0;
    for (std::size_t i = 0; i < m_tempos.size(); ++i) {
        if (i > 0) at += (m_tempos[i].beat - m_tempos[i - 1].beat) * m_tempos[i - 1].secondsPerBeat;
        m_tempos[i].startSeconds = at;
    }
    // A delay counts on its own beat, a stop just after it: ordered so, each pause's running
    // total says how long the music stood still up to and including it.
    std::stable_sort(m_pauses.begin(), m_pauses.end(), [](const Pause& a, const Pause& b) {
        return a.beat < b.beat || (a.beat == b.beat && a.before && !b.before);
    });
    double total = 0;
    for (Pause& pause : m_pauses) {
        total += pause.seconds;
        pause.total = total;
    }
    m_prepared = true;
}

double TempoMap::seconds(double beat) const {
    prepare();
    // The last tempo that starts at or before the beat (the first one for beats before it).
    auto next = std::upper_bound(m_tempos.begin(), m_tempos.end(), beat,
                                 [](double b, const Tempo& t) { return b < t.beat; });
    const Tempo& tempo = next == m_tempos.begin() ? m_tempos.front() : *(next - 1);
    double result = tempo.startSeconds + (beat - tempo.beat) * tempo.secondsPerBeat;
    // The pauses that have passed: those before the beat, and the delays on it.
    auto after = std::partition_point(m_pauses.begin(), m_pauses.end(), [beat](const Pause& p) {
        return p.beat < beat || (p.beat == beat && p.before);
    });
    if (after != m_pauses.begin()) result += (after - 1)->total;
    return result;
}

double TempoMap::first_seconds_per_beat() const {
    prepare();
    return m_tempos.front().secondsPerBeat;
}

} // namespace tapline::song_import
