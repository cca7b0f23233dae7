#pragma once
// Single sounds built from the pieces: a tone (one wave with pitch glide, envelope, vibrato and
// an optional low-pass), a two-operator FM bell, and a filtered noise burst. Each renders to a
// mono buffer that mix_into() places into a larger sound or song.

#include <cstdint>

#include "tools/synth/buffer.h"
#include "tools/synth/envelope.h"
#include "tools/synth/oscillator.h"

namespace tapline::synth {

struct Tone {
    Wave wave = Wave::Sine;
    double hz = 440;
    double end_hz = 0;     // pitch reached at the end of the gate (exponential glide); 0 keeps hz
    double seconds = 0.25; // gate; the envelope's release follows
    Adsr envelope;
    float gain = 1;
    double vibrato_hz = 0;
    double vibrato_cents = 0;
    double cutoff_hz = 0; // low-pass; 0 for none
};
Buffer render_tone(const Tone& tone, int sample_rate = kSampleRate);

// Carrier at `hz`, modulator at `hz * ratio`; the brightness (modulation index) falls with the
// loudness, as a struck bell's does.
struct Bell {
    double hz = 880;
    double seconds = 0.6;
    double ratio = 3.5;
    double index = 2.0;
    double time_constant = 0.2;
    float gain = 1;
};
Buffer render_bell(const Bell& bell, int sample_rate = kSampleRate);

// White noise through a band-pass, struck: the body of snares, hats, clicks and impacts.
struct NoiseBurst {
    double seconds = 0.1;
    double centre_hz = 3000;
    double q = 0.8;
    double time_constant = 0.03;
    float gain = 1;
    std::uint32_t seed = 1;
};
Buffer render_noise(const NoiseBurst& burst, int sample_rate = kSampleRate);

} // namespace tapline::synth
