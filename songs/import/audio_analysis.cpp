#include "songs/import/audio_analysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tapline::song_import {

namespace {

float to_db(double meanSquare) {
    return meanSquare > 1e-12 ? static_cast<float>(10.0 * std::log10(meanSquare)) : -120.0f;
}

// Hops of about 11.6 ms (512 samples at 44.1 kHz) at any rate, a power of two.
unsigned hop_for(int sampleRate) {
    unsigned hop = 64;
    while (hop * 2 <= static_cast<unsigned>(sampleRate * 0.0116 * 1.41))
        hop *= 2;
    return hop;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct AubioDeleter {
    void operator()(aubio_onset_t* o) const { del_aubio_onset(o); }
    void operator()(aubio_tempo_t* t) const { del_aubio_tempo(t); }
    void operator()(fvec_t* v) const { del_fvec(v); }
};

} // namespace

AudioFeatures analyse(const MonoAudio& audio, const AnalysisSettings& settings) {
    AudioFeatures features;
    features.seconds = audio.seconds();
    const unsigned hop = hop_for(audio.sampleRate);
    const unsigned rate = static_cast<unsigned>(audio.sampleRate);
    features.hopSeconds = hop / double(rate);

    std::unique_ptr<aubio_onset_t, AubioDeleter> onset(
        new_aubio_onset(settings.onsetMethod.c_str(), hop * 2, hop, rate));
    std::unique_ptr<aubio_onset_t, AubioDeleter> novelty(
        new_aubio_onset(settings.noveltyMethod.c_str(), hop * 2, hop, rate));
    std::unique_ptr<aubio_tempo_t, AubioDeleter> tempo(
        new_aubio_tempo("default", hop * 2, hop, rate));
    std::unique_ptr<fvec_t, AubioDeleter> in(new_fvec(hop)), onsetOut(new_fvec(1)),
        tempoOut(new_fvec(1));
    if (!onset || !novelty || !tempo || !in) return features;
    aubio_onset_set_threshold(onset.get(), settings.onsetThreshold);
    aubio_onset_set_minioi_ms(onset.get(), settings.minInterOnsetMs);
    aubio_onset_set_silence(onset.get(), settings.silenceDb);

    const std::size_t n = audio.samples.size();
    for (std::size_t at = 0; at + hop <= n; at += hop) {
        double squares = 0;
        for (unsigned i = 0; i < hop; ++i) {
            const float s = audio.samples[at + i];
            in->data[i] = s;
            squares += double(s) * s;
        }
        features.loudness.push_back(to_db(squares / hop));
        aubio_onset_do(onset.get(), in.get(), onsetOut.get());
        if (onsetOut->data[0] != 0) {
            Onset found;
            found.time = aubio_onset_get_last_s(onset.get()) + settings.onsetLateSeconds;
            found.strength = aubio_onset_get_descriptor(onset.get());
            features.onsets.push_back(found);
        }
        aubio_onset_do(novelty.get(), in.get(), onsetOut.get());
        features.novelty.push_back(aubio_onset_get_descriptor(novelty.get()));
        aubio_tempo_do(tempo.get(), in.get(), tempoOut.get());
        if (tempoOut->data[0] != 0) features.beats.push_back(aubio_tempo_get_last_s(tempo.get()));
    }
    features.bpm = aubio_tempo_get_bpm(tempo.get());

    // Each onset's loudness: the 60 ms after it, where its attack is.
    const std::size_t span = static_cast<std::size_t>(0.06 * rate);
    for (Onset& o : features.onsets) {
        const std::size_t from =
            std::min(n, static_cast<std::size_t>(std::max(0.0, o.time) * rate));
        const std::size_t to = std::min(n, from + span);
        double squares = 0;
        for (std::size_t i = from; i < to; ++i)
            squares += double(audio.samples[i]) * audio.samples[i];
        o.loudness = to > from ? to_db(squares / double(to - from)) : -120.0f;
    }
    return features;
}

namespace {

struct Weighted {
    double time;
    double weight;
};

// How well the points line up on a grid of `spacing` seconds: the length of their mean phase
// vector (1 when all fall on it), and that phase.
std::pair<double, double> coherence(const std::vector<Weighted>& points, double spacing) {
    double re = 0, im = 0, total = 0;
    const double w = 2 * M_PI / spacing;
    for (const Weighted& p : points) {
        re += p.weight * std::cos(w * p.time);
        im += p.weight * std::sin(w * p.time);
        total += p.weight;
    }
    return {total > 0 ? std::hypot(re, im) / total : 0, std::atan2(im, re)};
}

} // namespace

BeatGrid BeatGrid::fit(const AudioFeatures& features) {
    BeatGrid grid;
    std::vector<Weighted> points;
    std::vector<double> strengths;
    for (const Onset& o : features.onsets)
        strengths.push_back(o.strength);
    const double typical = std::max(1e-6, median(strengths));
    for (const Onset& o : features.onsets)
        points.push_back({o.time, std::min(4.0, o.strength / typical)});
    for (double b : features.beats)
        points.push_back({b, 1.0});
    if (points.size() < 16) return grid;

    // Every period from 70 to 240 beats a minute, by the coherence of the half beats (on which
    // eighth notes and beats both lie); then finer around the best.
    double best = 0, bestScore = -1;
    for (double p = 0.25; p <= 60.0 / 70; p += 0.0001) {
        const double score = coherence(points, p / 2).first;
        if (score > bestScore) best = p, bestScore = score;
    }
    for (double p = best - 0.0002; p <= best + 0.0002; p += 0.000002) {
        const double score = coherence(points, p / 2).first;
        if (score > bestScore) best = p, bestScore = score;
    }
    const double period = best;
    auto [score, phase] = coherence(points, period / 2);
    double origin = phase / (2 * M_PI) * (period / 2);
    // Of the two half beats, the beat is the one the points favour at the whole period.
    const double w = 2 * M_PI / period;
    double onBeat = 0;
    for (const Weighted& p : points)
        onBeat += p.weight * std::cos(w * (p.time - origin));
    if (onBeat < 0) origin += period / 2;
    grid.m_origin = origin;
    grid.m_period = period;
    // From the onsets alone: aubio's beat tracker keeps a steady beat even through noise.
    const std::vector<Weighted> onsetPoints(points.begin(),
                                            points.begin() + long(features.onsets.size()));
    // On the beat, the half or the quarter, whichever the music keeps.
    double onsetScore = 0;
    for (int division : {1, 2, 4})
        onsetScore = std::max(onsetScore, coherence(onsetPoints, period / division).first);
    double sum = 0, squares = 0;
    for (const Weighted& p : onsetPoints)
        sum += p.weight, squares += p.weight * p.weight;
    grid.m_confidence = squares > 0 ? sum * sum / squares * onsetScore * onsetScore : 0;

    // Where the music wanders from that line (a live band), the phase of the points around
    // each beat corrects it; a tempo that holds needs no correction.
    grid.m_first = std::llround(-origin / period) - 1;
    const long long last = std::llround((features.seconds - origin) / period) + 1;
    const double window = 16 * period;
    std::vector<Weighted> sorted = points;
    std::sort(sorted.begin(), sorted.end(),
              [](const Weighted& a, const Weighted& b) { return a.time < b.time; });
    std::size_t lo = 0, hi = 0;
    for (long long k = grid.m_first; k <= last; ++k) {
        const double at = origin + period * double(k);
        while (lo < sorted.size() && sorted[lo].time < at - window)
            ++lo;
        while (hi < sorted.size() && sorted[hi].time <= at + window)
            ++hi;
        double correction = 0;
        if (hi - lo >= 16) {
            std::vector<Weighted> near;
            for (std::size_t i = lo; i < hi; ++i)
                near.push_back({sorted[i].time - origin, sorted[i].weight});
            auto [localScore, localPhase] = coherence(near, period / 2);
            if (localScore > 0.3) correction = localPhase / (2 * M_PI) * (period / 2);
        }
        grid.m_correction.push_back(std::fabs(correction) < 0.004 ? 0.0 : correction);
    }
    return grid;
}

double BeatGrid::time_of(double k) const {
    const double line = m_origin + m_period * k;
    if (m_correction.empty()) return line;
    const double at = k - double(m_first);
    if (at <= 0) return line + m_correction.front();
    const std::size_t i = static_cast<std::size_t>(at);
    if (i + 1 >= m_correction.size()) return line + m_correction.back();
    const double f = at - double(i);
    return line + m_correction[i] * (1 - f) + m_correction[i + 1] * f;
}

double BeatGrid::nearest(double time, int division) const {
    // The line's guess, then the neighbours of the corrected grid around it.
    const double guess = std::round((time - m_origin) / m_period * division) / division;
    double best = guess, bestDistance = std::fabs(time_of(guess) - time);
    for (int step = -2; step <= 2; ++step) {
        const double k = guess + double(step) / division;
        const double distance = std::fabs(time_of(k) - time);
        if (distance < bestDistance) best = k, bestDistance = distance;
    }
    return best;
}

} // namespace tapline::song_import
