/*
 * Turns a cutoff or centre frequency and a Q into second-order filter coefficients, then runs
 * samples through the resulting difference equation. The factories share terms(); process()
 * advances the object's own history, while apply() works on copies and leaves the object
 * unchanged.
 */
#include "filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tapline::synth {

namespace {

struct Terms {
    double cos_w;
    double alpha;
};

Terms terms(double hz, double q, int sample_rate) {
    // Outside 0 to half the sample rate sin(w) is no longer positive and the filter stops being
    // stable. At 48000 Hz the ceiling is 23520 Hz.
    hz = std::clamp(hz, 1.0, sample_rate * 0.49);
    const double w = 2 * std::numbers::pi * hz / sample_rate;
    return {std::cos(w), std::sin(w) / (2 * q)};
}

} // namespace

// Dividing by a0 once here spares process() a division per sample.
Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : m_b0(b0 / a0), m_b1(b1 / a0), m_b2(b2 / a0), m_a1(a1 / a0), m_a2(a2 / a0) {}

Biquad Biquad::low_pass(double cutoff_hz, double q, int sample_rate) {
    const auto [c, alpha] = terms(cutoff_hz, q, sample_rate);
    return Biquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::high_pass(double cutoff_hz, double q, int sample_rate) {
    const auto [c, alpha] = terms(cutoff_hz, q, sample_rate);
    return Biquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::band_pass(double centre_hz, double q, int sample_rate) {
    const auto [c, alpha] = terms(centre_hz, q, sample_rate);
    return Biquad(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

float Biquad::process(float x) {
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return static_cast<float>(y);
}

void Biquad::apply(Buffer& buffer) const {
    for (int c = 0; c < buffer.channels; ++c) {
        // The copy starts from this object's current history, which is zero unless process() has
        // run on it.
        Biquad filter = *this;
        for (std::size_t f = 0; f < buffer.frames(); ++f)
            buffer.at(f, c) = filter.process(buffer.at(f, c));
    }
}

} // namespace tapline::synth
