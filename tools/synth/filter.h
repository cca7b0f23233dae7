#pragma once
// Biquad filters after the well-known audio EQ cookbook formulas: low-pass to soften bright
// waves, high-pass and band-pass to shape noise into hats and snares.

#include "tools/synth/buffer.h"

namespace tapline::synth {

class Biquad {
public:
    static Biquad low_pass(double cutoff_hz, double q = 0.7071, int sample_rate = kSampleRate);
    static Biquad high_pass(double cutoff_hz, double q = 0.7071, int sample_rate = kSampleRate);
    // Unity gain at the centre.
    static Biquad band_pass(double centre_hz, double q = 1.0, int sample_rate = kSampleRate);

    float process(float x);
    // Filters every channel of a buffer (each with its own state).
    void apply(Buffer& buffer) const;

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);

    double m_b0, m_b1, m_b2, m_a1, m_a2;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

} // namespace tapline::synth
