#include "songs/import/tempo_map.h"

#include <algorithm>

namespace tapline::song_import {

void TempoMap::set_tempo(double beat, double secondsPerBeat) {
    auto at = std::find_if(m_tempos.begin(), m_tempos.end(),
                           [beat](const Tempo& t) { return t.beat == beat; });
    if (at != m_tempos.end())
        at->secondsPerBeat = secondsPerBeat;
    else
        m_tempos.push_back({beat, secondsPerBeat, 0});
    m_prepared = false;
}

void TempoMap::add_pause(double beat, double seconds, bool beforeNotesOnBeat) {
    m_pauses.push_back({beat, seconds, beforeNotesOnBeat});
}

void TempoMap::prepare() const {
    if (m_prepared) return;
    std::stable_sort(m_tempos.begin(), m_tempos.end(),
                     [](const Tempo& a, const Tempo& b) { return a.beat < b.beat; });
    double at = 0;
    for (std::size_t i = 0; i < m_tempos.size(); ++i) {
        if (i > 0) at += (m_tempos[i].beat - m_tempos[i - 1].beat) * m_tempos[i - 1].secondsPerBeat;
        m_tempos[i].startSeconds = at;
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
    for (const Pause& pause : m_pauses)
        if (pause.beat < beat || (pause.before && pause.beat == beat)) result += pause.seconds;
    return result;
}

double TempoMap::first_seconds_per_beat() const {
    prepare();
    return m_tempos.front().secondsPerBeat;
}

} // namespace tapline::song_import
