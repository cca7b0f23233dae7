#include "songs/import/stem_mix.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/synth/buffer.h"
#include "tools/synth/ogg_writer.h"

namespace tapline::song_import {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// One stem as stereo at its own rate.
platform::Result<synth::Buffer> decode(const std::filesystem::path& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    const std::string name = path.filename().string();
    if (!file)
        return platform::make_error(name,
                                    std::string("cannot be decoded: ") + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 8000 || info.samplerate > 192000)
        return platform::make_error(name, "not audio this game can play (" +
                                              std::to_string(info.channels) + " channels at " +
                                              std::to_string(info.samplerate) + " Hz)");
    if (static_cast<double>(info.frames) > kMaxMusicSeconds * info.samplerate)
        return platform::make_error(
            name, "longer than " + std::to_string(int(kMaxMusicSeconds / 60)) + " minutes");
    synth::Buffer out;
    out.channels = 2;
    out.sample_rate = info.samplerate;
    const auto channels = static_cast<std::size_t>(info.channels);
    out.samples.reserve(static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0)) * 2);
    std::vector<float> chunk(4096 * channels);
    while (true) {
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = &chunk[static_cast<std::size_t>(f) * channels];
            out.samples.push_back(frame[0]);
            out.samples.push_back(channels > 1 ? frame[1] : frame[0]);
        }
        if (out.seconds() > kMaxMusicSeconds)
            return platform::make_error(name, "longer than the game takes");
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return platform::make_error(name, std::string("damaged: ") + sf_strerror(file.get()));
    if (out.frames() == 0) return platform::make_error(name, "holds no sound");
    return out;
}

synth::Buffer resampled(const synth::Buffer& in, int rate) {
    if (in.sample_rate == rate) return in;
    synth::Buffer out;
    out.channels = 2;
    out.sample_rate = rate;
    const double step = static_cast<double>(in.sample_rate) / rate;
    const auto frames = static_cast<std::size_t>(static_cast<double>(in.frames()) / step);
    out.samples.resize(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const double at = static_cast<double>(f) * step;
        const auto i = static_cast<std::size_t>(at);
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
        auto decoded = decode(stems[i]);
        if (!decoded) return decoded.error();
        if (mix.samples.empty()) mix.sample_rate = decoded->sample_rate;
        synth::mix_into(mix, resampled(*decoded, mix.sample_rate), leadSeconds);
        report(kDecodeShare * static_cast<float>(i + 1) / static_cast<float>(stems.size()));
    }
    // Stems are mixed at full level each; only a sum that would clip is brought down.
    const float peak = synth::peak(mix);
    if (peak > 1.0f) synth::apply_gain(mix, 0.98f / peak);
    auto ogg = synth::encode_ogg_vorbis(mix, synth::kDefaultQuality, [&](float done) {
        report(kDecodeShare + (1 - kDecodeShare) * done);
    });
    if (!ogg) return ogg.error();
    return MixedMusic{std::move(*ogg), mix.seconds()};
}

} // namespace tapline::song_import
