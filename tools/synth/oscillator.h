#pragma once
// Sound sources: band-limited oscillators (PolyBLEP square and saw, so high notes do not alias
// into harsh tones) and seeded white noise.

#include <cstdint>

#include "tools/synth/buffer.h"

namespace tapline::synth {

enum class Wave { Sine, Triangle, Square, Saw };

class Oscillator {
public:
    explicit Oscillator(Wave wave, int sample_rate = kSampleRate, double phase = 0)
        : m_wave(wave), m_sample_rate(sample_rate), m_phase(phase) {}

    void set_frequency(double hz) { m_increment = hz / m_sample_rate; }
    // The next sample, -1 to 1.
    float next();

private:
    Wave m_wave;
    int m_sample_rate;
    double m_phase;         // 0 to 1
    double m_increment = 0; // phase per sample
};

// Deterministic white noise, -1 to 1: the same seed gives the same sound on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed = 1) : m_state(seed ? seed : 1) {}
    float next();

private:
    std::uint32_t m_state;
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz); fractions are cents.
double midi_to_hz(double note);

} // namespace tapline::synth
