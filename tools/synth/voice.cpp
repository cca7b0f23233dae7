/*
 * Renders a tone, a bell or a noise burst into a new mono buffer, sample by sample. Each sample is
 * a source times a loudness curve and a gain. A tone's buffer runs past the gate by the envelope's
 * release and is low-passed as a whole at the end, while noise is filtered before its envelope is
 * applied.
 */
#include "voice.h"

#include <cmath>
#include <numbers>

#include "tools/synth/filter.h"

namespace tapline::synth {

Buffer render_tone(const Tone& tone, int sample_rate) {
    Buffer out = Buffer::silence(tone.seconds + tone.envelope.release, 1, sample_rate);
    Oscillator oscillator(tone.wave, sample_rate);
    Oscillator vibrato(Wave::Sine, sample_rate);
    vibrato.set_frequency(tone.vibrato_hz);
    const double end_hz = tone.end_hz > 0 ? tone.end_hz : tone.hz;
    // Working in logarithms makes the glide even in pitch: from 440 to 880 Hz, half of the gate
    // reaches about 622 Hz. Both frequencies must be positive.
    const double glide = std::log(end_hz / tone.hz);
    const bool steady = glide == 0 && tone.vibrato_cents <= 0; // most notes: no per-sample pitch
    oscillator.set_frequency(tone.hz);
    for (std::size_t f = 0; f < out.frames(); ++f) {
        const double t = static_cast<double>(f) / sample_rate;
        if (!steady) {
            // The end pitch holds through the release. A zero gate starts at the end pitch, which
            // also avoids dividing by zero.
            const double along = tone.seconds > 0 ? std::min(t / tone.seconds, 1.0) : 1.0;
            double hz = tone.hz * std::exp(glide * along);
            // 1200 cents make an octave, so a depth of 50 swings the pitch by about 3 percent
            // either way.
            if (tone.vibrato_cents > 0)
                hz *= std::pow(2.0, vibrato.next() * tone.vibrato_cents / 1200);
            oscillator.set_frequency(hz);
        }
        out.samples[f] = tone.gain * tone.envelope.level(t, tone.seconds) * oscillator.next();
    }
    if (tone.cutoff_hz > 0) Biquad::low_pass(tone.cutoff_hz, 0.7071, sample_rate).apply(out);
    return out;
}

Buffer render_bell(const Bell& bell, int sample_rate) {
    Buffer out = Buffer::silence(bell.seconds, 1, sample_rate);
    double carrier = 0;
    double modulator = 0;
    const double dc = bell.hz / sample_rate;
    const double dm = bell.hz * bell.ratio / sample_rate;
    const double two_pi = 2 * std::numbers::pi;
    const std::size_t tail = to_frames(0.01, sample_rate); // no click at the cut
    for (std::size_t f = 0; f < out.frames(); ++f) {
        const double t = static_cast<double>(f) / sample_rate;
        const double level = strike(t, 0.002, bell.time_constant);
        const double index = bell.index * level;
        double value = std::sin(two_pi * carrier + index * std::sin(two_pi * modulator));
        // Counts down to 1 / tail on the last frame: with a tail of 480 frames that is 1/480,
        // close to silence.
        if (out.frames() - f < tail) value *= static_cast<double>(out.frames() - f) / tail;
        out.samples[f] = static_cast<float>(bell.gain * level * value);
        carrier += dc;
        modulator += dm;
        // Whole turns do not change the sine, and small phases keep their precision in long
        // sounds.
        carrier -= std::floor(carrier);
        modulator -= std::floor(modulator);
    }
    return out;
}

Buffer render_noise(const NoiseBurst& burst, int sample_rate) {
    Buffer out = Buffer::silence(burst.seconds, 1, sample_rate);
    Noise noise(burst.seed);
    Biquad filter = Biquad::band_pass(burst.centre_hz, burst.q, sample_rate);
    for (std::size_t f = 0; f < out.frames(); ++f) {
        const double t = static_cast<double>(f) / sample_rate;
        // The envelope scales the filter's output, not its input, so the filter does not smear the
        // attack.
        out.samples[f] =
            burst.gain * strike(t, 0.001, burst.time_constant) * filter.process(noise.next());
    }
    return out;
}

} // namespace tapline::synth
