#pragma once
// What a chart written from music rests on, measured with aubio: the beats and the tempo, the
// onsets with their strength, and the loudness over time. The music comes decoded by
// libsndfile (WAV, FLAC, Ogg Vorbis, Opus, MP3) and mixed to one channel.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tapline::song_import {

struct MonoAudio {
    std::vector<float> samples;
    int sampleRate = 0;
    std::string title, artist; // the file's tags, where it has them
    double seconds() const { return sampleRate > 0 ? samples.size() / double(sampleRate) : 0; }
};

// Decodes the whole file to one channel. Fails, naming the file, on what is not audio or is
// damaged; channels past eight are refused (nothing a player records has more).
platform::Result<MonoAudio> decode_mono(const std::filesystem::path& file);

struct Onset {
    double time = 0;    // seconds
    float strength = 0; // the detection function's value there, for ranking accents
    float loudness = 0; // RMS of the 60 ms after it, in dBFS
};

struct AudioFeatures {
    double seconds = 0;
    double bpm = 0;
    std::vector<double> beats; // aubio's beat times
    std::vector<Onset> onsets;
    double hopSeconds = 0;
    std::vector<float> loudness; // dBFS per hop
    // How much the sound changes at each hop (aubio's onset detection function): where notes
    // may start, whether or not aubio's peak picking called it an onset.
    std::vector<float> novelty;
};

struct AnalysisSettings {
    std::string onsetMethod = "energy";
    float onsetThreshold = 0.1f;
    float minInterOnsetMs = 40;
    float silenceDb = -60;
    // Of aubio's methods, the one whose function ranks the grid's points best against human
    // charts (hfc, complex, mkl and specdiff come within 0.01 of it).
    std::string noveltyMethod = "specflux";
    // aubio places an energy onset this much before where a person hears (and charts) the
    // note; measured on human charts.
    double onsetLateSeconds = 0.011;
};

// Deterministic: the same samples give the same features.
AudioFeatures analyse(const MonoAudio& audio, const AnalysisSettings& settings = {});

// A beat grid fitted over the whole song to what aubio detected, its beats and its onsets: the
// one period and phase on which they line up best (aubio's own tempo is often a third off on
// fast music, which no grid of its beats can mend), with a smooth correction where the music
// wanders from that line, so it never drifts.
class BeatGrid {
public:
    static BeatGrid fit(const AudioFeatures& features);

    double period() const { return m_period; }
    double bpm() const { return m_period > 0 ? 60.0 / m_period : 0; }
    // The time of beat `k` (fractional: 0.5 is the half beat after beat 0).
    double time_of(double k) const;
    // The nearest point of the grid divided into `division` parts a beat, as a beat number.
    double nearest(double time, int division) const;
    bool empty() const { return m_period <= 0; }
    // How surely the onsets line up on the grid (Rayleigh's statistic of their phases, N R^2):
    // below about 10 a period this good turns up in noise by chance; music scores tens.
    double confidence() const { return m_confidence; }

private:
    double m_origin = 0, m_period = 0, m_confidence = 0;
    // Corrections in seconds at whole beats m_first, m_first + 1, ...
    long long m_first = 0;
    std::vector<double> m_correction;
};

} // namespace tapline::song_import
