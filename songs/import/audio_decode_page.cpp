// The browser's decoding: the page has decoded each audio file with the browser's decoder and
// left its samples beside it; a file the browser could not decode has none.
#include <cstdint>
#include <cstring>

#include "platform/resources.h"
#include "songs/import/audio_decode.h"
#include "songs/import/stem_mix.h"

namespace tapline::song_import {

namespace {

constexpr int kMaxChannels = 8;

struct PageSound {
    std::uint32_t channels = 0, rate = 0;
    std::uint64_t frames = 0;
    std::string bytes; // the whole sidecar; samples start at kHeader
    static constexpr std::size_t kHeader = 24;
    float at(std::uint64_t frame, std::uint32_t channel) const {
        float value;
        std::memcpy(&value, bytes.data() + kHeader + 4 * (channel * frames + frame), 4);
        return value;
    }
};

platform::Result<PageSound> read_page_sound(const std::filesystem::path& file) {
    const std::string where = file.string();
    auto bytes = platform::read_file(page_decoded_path(file));
    if (!bytes)
        return platform::make_error(where, "is no audio of a kind that can be read (WAV, FLAC, "
                                           "Ogg Vorbis, Opus, MP3)");
    PageSound sound;
    if (bytes->size() < PageSound::kHeader || bytes->compare(0, 8, std::string("TLPCM1\0\0", 8)))
        return platform::make_error(where, "was not decoded whole by the page");
    std::memcpy(&sound.channels, bytes->data() + 8, 4);
    std::memcpy(&sound.rate, bytes->data() + 12, 4);
    std::memcpy(&sound.frames, bytes->data() + 16, 8);
    if (sound.channels < 1 || sound.channels > kMaxChannels)
        return platform::make_error(where, std::to_string(sound.channels) +
                                               " channels (at most 8 are read)");
    if (sound.rate < 8000 || sound.rate > 192000)
        return platform::make_error(where,
                                    "a sample rate of " + std::to_string(sound.rate) + " Hz");
    if (static_cast<double>(sound.frames) > kMaxMusicSeconds * sound.rate)
        return platform::make_error(
            where, "longer than " + std::to_string(int(kMaxMusicSeconds / 60)) + " minutes");
    if ((bytes->size() - PageSound::kHeader) / 4 != sound.frames * sound.channels)
        return platform::make_error(where, "was not decoded whole by the page");
    if (sound.frames == 0) return platform::make_error(where, "holds no sound");
    sound.bytes = std::move(*bytes);
    return sound;
}

} // namespace

std::filesystem::path page_decoded_path(const std::filesystem::path& file) {
    return std::filesystem::path("/decoded") / std::filesystem::absolute(file).relative_path();
}

platform::Result<MonoAudio> decode_mono(const std::filesystem::path& file) {
    if (auto checked = check_ogg_vorbis(file); !checked) return checked.error();
    auto sound = read_page_sound(file);
    if (!sound) return sound.error();
    MonoAudio audio;
    audio.sampleRate = static_cast<int>(sound->rate);
    audio.samples.resize(sound->frames);
    for (std::uint64_t f = 0; f < sound->frames; ++f) {
        float sum = 0;
        for (std::uint32_t c = 0; c < sound->channels; ++c)
            sum += sound->at(f, c);
        audio.samples[f] = sum / static_cast<float>(sound->channels);
    }
    return audio;
}

platform::Result<synth::Buffer> decode_stereo(const std::filesystem::path& file) {
    auto sound = read_page_sound(file);
    if (!sound) return sound.error();
    synth::Buffer out;
    out.channels = 2;
    out.sample_rate = static_cast<int>(sound->rate);
    out.samples.resize(sound->frames * 2);
    const std::uint32_t right = sound->channels > 1 ? 1 : 0;
    for (std::uint64_t f = 0; f < sound->frames; ++f) {
        out.samples[2 * f] = sound->at(f, 0);
        out.samples[2 * f + 1] = sound->at(f, right);
    }
    return out;
}

} // namespace tapline::song_import
