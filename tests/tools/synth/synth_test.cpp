/*
 * Measures rendered sound instead of comparing it with stored samples. The oscillator and filter
 * tests both take their input from wave(), then read pitch from zero crossings and loudness from
 * the root mean square. The envelope and mixing tests use times and gains whose results can be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/synth/filter.h"
#include "tools/synth/voice.h"

using namespace tapline::synth;

namespace {

Buffer wave(Wave w, double hz, double seconds) {
    Buffer out = Buffer::silence(seconds);
    Oscillator oscillator(w);
    oscillator.set_frequency(hz);
    for (float& s : out.samples)
        s = oscillator.next();
    return out;
}

// Counts a crossing only between a negative sample and the next at zero or above, so a wave that
// starts at zero gets no count for its start. One second at 441 Hz can therefore read 440, which
// the caller's tolerance of 2 allows.
double rising_crossings_per_second(const Buffer& b) {
    int n = 0;
    for (std::size_t i = 1; i < b.samples.size(); ++i)
        if (b.samples[i - 1] < 0 && b.samples[i] >= 0) ++n;
    return n / b.seconds();
}

// `from` must be below the sample count: the difference is unsigned and is the divisor.
double rms(const Buffer& b, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t i = from; i < b.samples.size(); ++i)
        sum += b.samples[i] * b.samples[i];
    return std::sqrt(sum / static_cast<double>(b.samples.size() - from));
}

} // namespace

TEST(Synth, OscillatorsHaveTheirPitchAndRange) {
    for (Wave w : {Wave::Sine, Wave::Triangle, Wave::Square, Wave::Saw}) {
        SCOPED_TRACE(static_cast<int>(w));
        const Buffer b = wave(w, 441, 1.0);
        EXPECT_NEAR(rising_crossings_per_second(b), 441, 2);
        double mean = 0;
        for (float s : b.samples)
            mean += s;
        EXPECT_NEAR(mean / static_cast<double>(b.samples.size()), 0, 0.01) << "no offset";
        EXPECT_LE(peak(b), 1.1f);
        EXPECT_GE(peak(b), 0.95f);
    }
}

TEST(Synth, FiltersPassAndStopWhereTheySay) {
    auto through = [](Biquad filter, double hz) {
        Buffer b = wave(Wave::Sine, hz, 0.5);
        filter.apply(b);
        // A sine of peak 1 has an RMS of 1/sqrt(2), so this quotient is the filter's gain: 1.0
        // means unchanged.
        return rms(b, 4410) / (1 / std::numbers::sqrt2); // after the filter settles
    };
    EXPECT_NEAR(through(Biquad::low_pass(1000), 100), 1.0, 0.02);
    EXPECT_LT(through(Biquad::low_pass(1000), 8000), 0.02);
    EXPECT_NEAR(through(Biquad::high_pass(1000), 8000), 1.0, 0.02);
    EXPECT_LT(through(Biquad::high_pass(1000), 100), 0.02);
    EXPECT_NEAR(through(Biquad::band_pass(2000, 2), 2000), 1.0, 0.02);
    EXPECT_LT(through(Biquad::band_pass(2000, 2), 200), 0.1);
}

TEST(Synth, EnvelopeReachesItsLevels) {
    const Adsr env{0.01, 0.1, 0.5f, 0.2};
    EXPECT_EQ(env.level(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(env.level(0.01, 1), 1.0f);
    EXPECT_FLOAT_EQ(env.level(0.5, 1), 0.5f);
    // The note is let go at 1 s and the release lasts 0.2 s, so 1.1 is halfway down from 0.5,
    // where a straight line would read 0.25.
    EXPECT_GT(env.level(1.1, 1), 0.0f);
    EXPECT_LT(env.level(1.1, 1), 0.25f) << "the release falls faster than a straight line";
    EXPECT_EQ(env.level(1.2, 1), 0.0f);
}

TEST(Synth, MixingPlacesAndPans) {
    Buffer stereo = Buffer::silence(0.1, 2);
    Buffer click = Buffer::silence(0.01);
    for (float& s : click.samples)
        s = 1.0f;
    mix_into(stereo, click, 0.05, 0.5f, -1.0f);
    mix_into(stereo, click, 0.095, 1.0f, 0.0f); // runs past the end: the buffer grows
    const std::size_t at = to_frames(0.05);
    EXPECT_EQ(stereo.at(at - 1, 0), 0.0f);
    EXPECT_FLOAT_EQ(stereo.at(at, 0), 0.5f);
    EXPECT_NEAR(stereo.at(at, 1), 0.0f, 1e-6);
    EXPECT_EQ(stereo.frames(), to_frames(0.095) + click.frames());
    // A centred pan gives each side sqrt(0.5), so the two squares add up to 1.
    EXPECT_NEAR(stereo.at(stereo.frames() - 1, 0), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(stereo.at(stereo.frames() - 1, 1), std::sqrt(0.5), 1e-6);
}
