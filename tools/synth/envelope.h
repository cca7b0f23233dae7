#pragma once
// Loudness over time.

#include <algorithm>
#include <cmath>

namespace tapline::synth {

// Goes from 1 at u = 0 to 0 at u = 1 along an exponential, the way struck and released
// sounds fade, yet reaches 0 exactly.
inline double fall(double u) {
    constexpr double k = 5;
    if (u >= 1) return 0;
    return (std::exp(-k * u) - std::exp(-k)) / (1 - std::exp(-k));
}

// Linear attack, decay to the sustain level while the note is held (`gate` seconds), then
// release; decay and release follow fall().
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    float sustain = 0.7f;
    double release = 0.1;

    float level(double t, double gate) const {
        if (t < 0) return 0;
        auto held = [this](double u) -> double {
            if (u < attack) return u / attack;
            u -= attack;
            if (u < decay) return sustain + (1 - sustain) * fall(u / decay);
            return sustain;
        };
        if (t < gate) return static_cast<float>(held(t));
        if (release <= 0 || t >= gate + release) return 0;
        return static_cast<float>(held(gate) * fall((t - gate) / release));
    }
};

// A struck sound: a short linear attack, then an exponential fall by e every `time_constant`.
inline float strike(double t, double attack, double time_constant) {
    if (t < 0) return 0;
    if (t < attack) return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / time_constant));
}

} // namespace tapline::synth
