/*
 * Judges the generated effect sounds by measuring them, with no reference recordings. The first
 * test loads each listed effect through a headless engine, reduces it to a length and a Spectrum,
 * then compares the effects in pairs. The spectrum comes from one windowed stretch, so it
 * describes a clip's loudest moment and not the whole of it. The second test renders the recipes
 * directly, without an engine or files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/clip_loader.h"
#include "tests/support/test_engine.h"
#include "tools/effects.h"

using namespace platform;
namespace assetgen = tapline::assetgen;

namespace {

struct Spectrum {
    double flatness; // 1 for white noise, near 0 for tones
    double centroid_hz;
};

// Power spectrum of the loudest 2048-sample stretch of a clip's first channel (Hann window,
// plain DFT: the sounds are short).
Spectrum spectrum(const AudioClip& clip) {
    constexpr std::size_t n = 2048;
    std::size_t start = 0;
    double best = -1;
    // Windows advance by a quarter of their size, 512 frames, so they overlap. The s == 0 case
    // gives a clip under 2048 frames its one partial window; the frames it lacks stay zero in x.
    for (std::size_t s = 0; s + n <= clip.frame_count() || s == 0; s += n / 4) {
        double energy = 0;
        for (std::size_t i = s; i < std::min(s + n, clip.frame_count()); ++i)
            energy += clip.sample(i, 0) * clip.sample(i, 0);
        if (energy > best) best = energy, start = s;
        if (s + n > clip.frame_count()) break;
    }
    std::vector<double> x(n, 0.0);
    for (std::size_t i = 0; i < n && start + i < clip.frame_count(); ++i)
        x[i] = clip.sample(start + i, 0) * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
    double log_sum = 0, sum = 0, weighted = 0;
    int bins = 0;
    // Bins 0 and 1 are left out because the Hann window spreads a constant offset into both. Bin k
    // lies at k * rate / 2048 Hz: at 44100 Hz the first one used is near 43 Hz.
    for (std::size_t k = 2; k < n / 2; ++k) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * static_cast<double>(k * i % n) / n;
            re += x[i] * std::cos(a);
            im -= x[i] * std::sin(a);
        }
        // The small floor keeps std::log finite for an empty bin.
        const double power = re * re + im * im + 1e-12;
        log_sum += std::log(power);
        sum += power;
        weighted += power * k * clip.sample_rate() / n;
        ++bins;
    }
    // Flatness is the geometric mean of the powers over their arithmetic mean: powers 1 and 100
    // give 10 / 50.5, about 0.2.
    return {std::exp(log_sum / bins) / (sum / bins), weighted / sum};
}

} // namespace

// The files the build generated: every effect the game fires, short, tonal, unclipped and
// each unlike the others.
TEST(EffectSounds, GeneratedFilesAreShortCleanAndDistinct) {
    tapline::testing::TestEngine t;
    struct Heard {
        std::string name;
        double seconds;
        Spectrum spectrum;
    };
    std::vector<Heard> heard;
    for (const assetgen::EffectSound& effect : assetgen::effect_sounds()) {
        SCOPED_TRACE(std::string(effect.name));
        auto clip = load_clip(t.engine().resources(), "Sounds/" + std::string(effect.name));
        ASSERT_TRUE(clip.ok()) << clip.error().message;
        EXPECT_EQ((*clip)->name(), effect.name);
        EXPECT_GE((*clip)->length(), 0.05);
        EXPECT_LE((*clip)->length(), 2.0);
        float top = 0;
        for (float s : (*clip)->samples())
            top = std::max(top, std::abs(s));
        EXPECT_GT(top, 0.5f) << "loud enough to hear";
        EXPECT_LT(top, 0.98f) << "clipped";
        const Spectrum s = spectrum(**clip);
        EXPECT_LT(s.flatness, 0.2) << "sounds like noise";
        heard.push_back({std::string(effect.name), (*clip)->length(), s});
    }
    EXPECT_EQ(heard.size(), 10u);
    for (std::size_t i = 0; i < heard.size(); ++i)
        for (std::size_t j = i + 1; j < heard.size(); ++j) {
            const Heard& a = heard[i];
            const Heard& b = heard[j];
            const bool same_length = std::abs(a.seconds - b.seconds) < 0.05;
            // The log makes this a ratio test: 1000 Hz against 1100 Hz gives 0.095 and matches,
            // against 1110 Hz 0.104 and does not.
            const bool same_colour =
                std::abs(std::log(a.spectrum.centroid_hz / b.spectrum.centroid_hz)) < 0.1;
            EXPECT_FALSE(same_length && same_colour) << a.name << " sounds like " << b.name;
        }
}

TEST(EffectSounds, RecipesAreRepeatable) {
    for (const assetgen::EffectSound& effect : assetgen::effect_sounds()) {
        SCOPED_TRACE(std::string(effect.name));
        const auto first = effect.render();
        EXPECT_EQ(first.samples, effect.render().samples) << "same build, same file";
        EXPECT_NEAR(tapline::synth::peak(first), assetgen::kEffectPeak, 1e-6);
    }
}
