/*
 * Decodes stems one at a time, brings each to a common sample rate, adds it to a running stereo
 * mix and encodes the sum as Ogg Vorbis. A stem that cannot be decoded ends the whole mix with its
 * error.
 */
#include "songs/import/stem_mix.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "songs/import/audio_decode.h"
#include "tools/synth/ogg_writer.h"

namespace tapline::song_import {
namespace {

synth::Buffer resampled(const synth::Buffer& in, int rate) {
    if (in.sample_rate == rate) return in;
    synth::Buffer out;
    out.channels = 2;
    out.sample_rate = rate;
    // Input frames for each output frame: 22050 to 44100 gives 0.5, so output frame 3 sits at 1.5,
    // halfway between input frames 1 and 2.
    const double step = static_cast<double>(in.sample_rate) / rate;
    const auto frames = static_cast<std::size_t>(static_cast<double>(in.frames()) / step);
    out.samples.resize(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const double at = static_cast<double>(f) * step;
        const auto i = static_cast<std::size_t>(at);
        // The last frame has no successor and is blended with itself.
        const auto j = std::min(i + 1, in.frames() - 1);
        const float k = static_cast<float>(at - static_cast<double>(i));
        for (int c = 0; c < 2; ++c)
            out.at(f, c) = in.at(i, c) * (1 - k) + in.at(j, c) * k;
    }
    return out;
}

} // namespace

platform::Result<MixedMusic> mix_stems(const std::vector<std::filesystem::path>& stems,
                                       double leadSeconds,
                                       const std::function<void(float)>& progress) {
    if (stems.empty()) return platform::Error{"no audio to mix"};
    // Encoding takes about three times as long as decoding the stems of a song.
    constexpr float kDecodeShare = 0.25f;
    auto report = [&](float done) {
        if (progress) progress(done);
    };
    synth::Buffer mix;
    mix.channels = 2;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        auto decoded = decode_stereo(stems[i]);
        if (!decoded) return decoded.error();
        // The mix is empty until a stem adds samples, so the first one sets the rate.
        if (mix.samples.empty()) mix.sample_rate = decoded->sample_rate;
        synth::mix_into(mix, resampled(*decoded, mix.sample_rate), leadSeconds);
        report(kDecodeShare * static_cast<float>(i + 1) / static_cast<float>(stems.size()));
    }
    // Stems are mixed at full level each; only a sum that would clip is brought down.
    const float peak = synth::peak(mix);
    // A peak of 1.4 gets a gain of 0.7, which leaves it at 0.98, just under full scale.
    if (peak > 1.0f) synth::apply_gain(mix, 0.98f / peak);
    auto ogg = synth::encode_ogg_vorbis(mix, synth::kDefaultQuality, [&](float done) {
        report(kDecodeShare + (1 - kDecodeShare) * done);
    });
    if (!ogg) return ogg.error();
    return MixedMusic{std::move(*ogg), mix.seconds()};
}

} // namespace tapline::song_import
