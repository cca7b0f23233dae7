/*
 * Produces waveform and noise samples one call at a time. An oscillator shapes its current phase
 * first, then steps and wraps it, so its pitch must be set beforehand or the phase stands still.
 */
#include "oscillator.h"

#include <cmath>
#include <numbers>

namespace tapline::synth {

namespace {

// Smooths the jump of a square or saw at phase 0 over one sample on either side.
double poly_blep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        // At t = 0 this gives -1, which lifts the saw from -1 to 0, the middle of its jump.
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

} // namespace

float Oscillator::next() {
    const double t = m_phase;
    const double dt = m_increment;
    double value = 0;
    switch (m_wave) {
    case Wave::Sine:
        value = std::sin(2 * std::numbers::pi * t);
        break;
    case Wave::Triangle:
        value = 1 - 4 * std::abs(t - 0.5);
        break;
    case Wave::Saw:
        value = 2 * t - 1 - poly_blep(t, dt);
        break;
    case Wave::Square: {
        value = t < 0.5 ? 1 : -1;
        value += poly_blep(t, dt);
        // The falling edge sits at phase 0.5; shifting by half a cycle brings it to 0, and the
        // sign is reversed because it goes down.
        value -= poly_blep(std::fmod(t + 0.5, 1.0), dt);
        break;
    }
    }
    m_phase += dt;
    m_phase -= std::floor(m_phase);
    return static_cast<float>(value);
}

float Noise::next() {
    // xorshift32
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
}

double midi_to_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

} // namespace tapline::synth
