// The time stretch: over a three-minute click track, every click is heard at its time divided
// by the tempo, at each practice rate, and a section starts on its first click.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "platform/audio/time_stretch.h"
#include "tests/platform/audio/audio_test_support.h"

namespace {

constexpr int kRate = 44100;
constexpr double kBeat = 0.5;

// A beat (a 1 kHz tone dying away over 60 ms) every half second, silence between, in stereo.
std::shared_ptr<const platform::AudioClip> ClickTrack(double seconds) {
    return tapline::testing::make_clip("clicks", seconds, kRate, 2, [](std::size_t f, int) {
        const double t = static_cast<double>(f) / kRate;
        const double into = std::fmod(t, kBeat);
        if (into > 0.060) return 0.0f;
        return static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 1000 * into) *
                                  std::exp(-into / 0.02));
    });
}

// The times at which the sound rises out of at least 0.1 s of silence, in seconds.
std::vector<double> Onsets(const platform::AudioClip& clip) {
    std::vector<double> onsets;
    const auto gap = static_cast<std::size_t>(0.1 * kRate);
    std::optional<std::size_t> lastLoud;
    for (std::size_t f = 0; f < clip.frame_count(); ++f) {
        if (std::fabs(clip.sample(f, 0)) < 0.05f) continue;
        if (!lastLoud || f - *lastLoud > gap) onsets.push_back(static_cast<double>(f) / kRate);
        lastLoud = f;
    }
    return onsets;
}

} // namespace

// The clock: over every 30 s the beats are heard on average within 2 ms of their stretched
// times (no drift); each single beat is within one stretch sequence.
TEST(TimeStretch, EveryBeatIsHeardOnTimeAtEveryRate) {
    auto clip = ClickTrack(180);
    for (double tempo : {0.5, 0.75, 1.25, 2.0}) {
        auto stretched = platform::stretch_clip(*clip, {tempo, 0, {}});
        ASSERT_TRUE(stretched) << stretched.error().message;
        EXPECT_NEAR((*stretched)->length(), 180 / tempo, 0.001);
        std::vector<double> onsets = Onsets(**stretched);
        ASSERT_EQ(onsets.size(), 360u) << tempo;
        double worst = 0, worstMean = 0;
        for (std::size_t window = 0; window < 6; ++window) {
            double sum = 0;
            for (std::size_t i = window * 60; i < window * 60 + 60; ++i) {
                const double error = onsets[i] - static_cast<double>(i) * kBeat / tempo;
                sum += error;
                worst = std::max(worst, std::fabs(error));
            }
            worstMean = std::max(worstMean, std::fabs(sum / 60));
        }
        std::printf("tempo %.2f: mean error per 30 s at most %.2f ms, single beat %.2f ms\n", tempo,
                    worstMean * 1000, worst * 1000);
        EXPECT_LE(worstMean, 0.002) << "tempo " << tempo;
        EXPECT_LE(worst, 0.013) << "tempo " << tempo;
    }
}

TEST(TimeStretch, ASectionStartsOnItsFirstBeat) {
    auto clip = ClickTrack(20);
    auto stretched = platform::stretch_clip(*clip, {0.75, 6.0, 9.0});
    ASSERT_TRUE(stretched) << stretched.error().message;
    EXPECT_NEAR((*stretched)->length(), 3 / 0.75, 0.001);
    std::vector<double> onsets = Onsets(**stretched);
    ASSERT_FALSE(onsets.empty());
    EXPECT_NEAR(onsets.front(), 0, 0.013);
    EXPECT_NEAR(onsets[1], kBeat / 0.75, 0.013);
    EXPECT_FALSE(platform::stretch_clip(*clip, {2.5, 0, {}}));
}
